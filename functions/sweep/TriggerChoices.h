#pragma once
#include "core/record/CH_Num.h"

class CParamStr;

// The trigger choices that the sweep and the burst groups share, each bound
// to its field of the channel record. The field holds the chosen position;
// FPGA codes are the entries' values. The caller owns the item; text is the
// CLan::MStr label, which differs by group.
namespace TriggerChoices {

// Internal, External, Manual at byte 792, the positions of MODE_SOURCE.
CParamStr* Source(CH_Num ch, int text);
// Off, Rise, Fall at byte 796, with the values 0, 2 and 3 of EXT_TRIG_OUT.
CParamStr* TrigOut(CH_Num ch, int text);
// Rise, Fall at byte 720: the trigger edge, or the polarity of the gate.
CParamStr* TrigEdge(CH_Num ch);

}  // namespace TriggerChoices
