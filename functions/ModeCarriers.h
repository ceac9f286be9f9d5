#pragma once
#include "Param/CLan.h"
#include "Param/RunInfo.h"
#include "core/ChannelState.h"

class CGroupParam;

// The carriers each mode group accepts, one row per group: the list in its
// order (the first entry replaces a refused carrier) and the refusal text.
struct ModeCarrierRow {
    int slot;  // GroupSlot of the mode group
    const BASE_WAVE_TYPE* list;
    int count;
    LAN_INDEX text;
};

namespace ModeCarriers {

// The row of the mode group in slot; null for a slot that has none.
const ModeCarrierRow* Find(int slot);

// What the group of slot answers to AllowWaveform: its row, or no list.
void Allow(int slot, const BASE_WAVE_TYPE*& list, int& count, LAN_INDEX& text);

// The carrier step of a mode group's Execute or range check: the channel's
// base wave through the group's carrier rule, stored, and its FPGA code
// written when writeType is set. The rule's result code (0, or 7 after a
// refusal, which has shown its text).
RUN_INFO Limit(CGroupParam& group, bool writeType);

}  // namespace ModeCarriers
