#pragma once
#include "core/record/CH_Num.h"
#include "core/record/ChannelState.h"

// Amplitude conversions between Vpp, Vrms and dBm. The Vpp-to-Vrms ratio
// depends on the wave shape; dBm also on the load. Never instantiated.
class CUnit {
public:
    CUnit() = delete;

    // RMS ratio of each channel's arbitrary wave (RMS / full scale): element 0
    // for CH1, element 1 for every other channel. 1.0 until first measured.
    static double ArbVrmsRate[2];

    static double GetArbVrms(CH_Num ch);
    static void SetArbVrms(CH_Num ch, double ratio);
    // Measures the RMS ratio of a wave table and stores it for the channel.
    static void CalcVrmsRatioShort(CH_Num ch, short* samples, int count, double fullScale);

    static double VppToVrmsRatio(CH_Num ch, BASE_WAVE_TYPE wave);
    static double VppToVrms(CH_Num ch, BASE_WAVE_TYPE wave, double vpp);
    static double VrmsToVpp(CH_Num ch, BASE_WAVE_TYPE wave, double vrms);
    // dBm: power into the load relative to 1 mW. The wave is not used.
    static double VrmsToDbm(BASE_WAVE_TYPE wave, double vrms, double load);
    static double DbmToVrms(BASE_WAVE_TYPE wave, double dbm, double load);
    static double VppToDbm(CH_Num ch, BASE_WAVE_TYPE wave, double vpp, double load);
    static double DbmToVpp(CH_Num ch, BASE_WAVE_TYPE wave, double dbm, double load);
};
