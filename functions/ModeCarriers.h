#pragma once
#include "Param/texts/CLan.h"
#include "Param/menu/RunInfo.h"
#include "core/state/CSysParam.h"

class CGroupParam;

// The carriers each mode group accepts, one row per group slot: the base
// waves in order (the first replaces a refused carrier) and the refusal text.
// Every mode group's AllowWaveform answers its row, so the groups, the mode
// keys and the remote commands share one table.
struct ModeCarrierRow {
    GroupSlot slot;
    const BASE_WAVE_TYPE* waves;
    int count;
    LAN_INDEX text;  // CLan::TStr
};

namespace ModeCarriers {

// The row of a group slot; null for a slot without one (the base waves).
const ModeCarrierRow* Row(int slot);

// AllowWaveform's answer from the row of slot: no list (null, 0, text 0)
// for a slot without one.
void Allow(int slot, const BASE_WAVE_TYPE*& waves, int& count, LAN_INDEX& text);

// The carrier step of a mode group's Execute or range check: the channel's
// base wave through the group's carrier rule, stored, and its FPGA code
// written when writeType is set. The rule's result code (0, or 7 after a
// refusal, which has shown its text).
RUN_INFO Limit(CGroupParam& group, bool writeType);

}  // namespace ModeCarriers
