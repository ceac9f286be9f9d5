/*
 * Converts amplitudes with Vrms as the hub: Vpp and dBm reach each other only through it. The
 * shape-dependent ratio is fixed for the built-in waves and read from a shared per-channel store
 * for the arbitrary wave, so CalcVrmsRatioShort must run after a table changes for later
 * conversions to follow it.
 */
#include "Param/items/CUnit.h"

#include <cmath>
#include <cstdint>

double CUnit::ArbVrmsRate[2] = {1.0, 1.0};

namespace {

int RateIndex(CH_Num ch) { return ch == CH1 ? 0 : 1; }

constexpr double kMilliwatt = 0.001;

}  // namespace

double CUnit::GetArbVrms(CH_Num ch) {
    const double r = ArbVrmsRate[RateIndex(ch)];
    // Zero, negative and NaN ratios all fall back to 1.0, which keeps VrmsToVpp from dividing by
    // zero.
    return r > 0 ? r : 1.0;
}

void CUnit::SetArbVrms(CH_Num ch, double ratio) { ArbVrmsRate[RateIndex(ch)] = ratio; }

void CUnit::CalcVrmsRatioShort(CH_Num ch, short* samples, int count, double fullScale) {
    // Nothing to measure: keep the ratio we had rather than store NaN.
    if (!samples || count < 1 || !(std::fabs(fullScale) > 0)) return;
    double sum = 0;
    for (int i = 0; i < count; ++i) sum += int32_t(samples[i]) * int32_t(samples[i]);
    // Samples 100 and -100 at full scale 100 sum to 20000, and 20000 / 100 / 100 / 2 gives a ratio
    // of 1.
    SetArbVrms(ch, std::sqrt(sum / fullScale / fullScale / count));
}

double CUnit::VppToVrmsRatio(CH_Num ch, BASE_WAVE_TYPE wave) {
    switch (wave) {
    case WAVE_SINE:
    case WAVE_HARMONIC:
        return 0.35355339059327373;  // 1 / (2 sqrt 2)
    case WAVE_SQUARE:
    case WAVE_PULSE:
        return 0.5;
    case WAVE_UNUSED:
    case WAVE_RAMP:
        return 0.2886751345948129;  // 1 / (2 sqrt 3)
    case WAVE_NOISE:
        return 0.2365919697485758;
    case WAVE_ARB:
        // The stored ratio is relative to the peak, which is half of Vpp; a ratio of 1.0 therefore
        // gives 0.5, as for a square wave.
        return GetArbVrms(ch) / 2;
    default:
        return 1.0;
    }
}

double CUnit::VppToVrms(CH_Num ch, BASE_WAVE_TYPE wave, double vpp) { return vpp * VppToVrmsRatio(ch, wave); }

double CUnit::VrmsToVpp(CH_Num ch, BASE_WAVE_TYPE wave, double vrms) { return vrms / VppToVrmsRatio(ch, wave); }

double CUnit::VrmsToDbm(BASE_WAVE_TYPE, double vrms, double load) {
    // With a usable load of 50, 1 Vrms is 0.02 W, or 20 mW, which is about 13 dBm. Zero Vrms gives
    // minus infinity.
    return 10 * std::log10(vrms * vrms / UsableLoad(load) / kMilliwatt);
}

double CUnit::DbmToVrms(BASE_WAVE_TYPE, double dbm, double load) {
    return std::sqrt(std::pow(10.0, dbm / 10) * UsableLoad(load) * kMilliwatt);
}

double CUnit::VppToDbm(CH_Num ch, BASE_WAVE_TYPE wave, double vpp, double load) {
    return VrmsToDbm(wave, VppToVrms(ch, wave, vpp), load);
}

double CUnit::DbmToVpp(CH_Num ch, BASE_WAVE_TYPE wave, double dbm, double load) {
    return VrmsToVpp(ch, wave, DbmToVrms(wave, dbm, load));
}
