#pragma once
#include "core/record/WaveMemLayout.h"

// One period of a sine, 16384 points, full scale 13652. Filled once by
// CWaveGreate::Init and never changed afterwards; the calibration writers
// upload it as it stands.
extern short sintable[WAVE_POINTS];
