#pragma once

// Header values and progress of one arbitrary-wave load.
struct ArbParam {
    double frequency;   // Hz, 0 = not given
    double Vpp;         // 0 = not given
    double offset;
    double low;
    double high;
    double maximum;     // sample value mapped to full scale
    double minimum;     // sample value mapped to minus full scale
    bool packed;        // samples are {sample, repeat} records
    bool fileScale;     // every frame scaled with minimum..maximum
    double sampleRate;  // 0 = not given
    int count;          // points to load
    int loaded;         // points loaded so far
    int bufferFill;     // bytes waiting in the frame buffer
    int cursor16k;      // next index of the 16384-point table
    int cursor2k;       // next index of the 2048-point table
    int total;          // points before the current frame
};
