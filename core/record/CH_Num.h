#pragma once

// Owner of a menu tree and channel index. Only CH1 and CH2 are analog outputs
// with waveform tables, modulation and sweep.
enum CH_Num : int {
    CH1 = 0,
    CH2 = 1,
    CH_COUNTER = 2,
    CH_DIGITAL = 3,
    CH_SYSTEM = 4,
};

// CH1 and CH2, the channels with waveform tables, modulation and sweep.
inline bool IsAnalog(CH_Num ch) { return ch == CH1 || ch == CH2; }

// The other analog output of CH1 or CH2.
inline CH_Num OtherAnalog(CH_Num ch) { return ch == CH1 ? CH2 : CH1; }
