#pragma once
#include "core/record/CH_Num.h"

// Mask of the channel's enabled harmonics: bit 0x4000 >> j stands for
// harmonic j + 2, for j below order - 1.
unsigned short GetHarmonicOnOffMask(CH_Num ch);
// Number of harmonics the channel's order switches on (0-15).
int HarmonicPositions(CH_Num ch);
// Largest amplitude (Vpp) among the fundamental and the enabled harmonics.
double GetHarmonicMaxVpp(CH_Num ch);
