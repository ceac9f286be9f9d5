#pragma once
#include "core/record/CH_Num.h"
#include "core/record/HWinfo.h"

// The settings record of an analog channel: CH1 for channel 0, CH2 for any
// other value, so a stray channel number never reads outside the record.
inline HWinfoParam& ChRecord(CH_Num ch) { return HWinfo.Ch[ch == CH1 ? 0 : 1]; }
