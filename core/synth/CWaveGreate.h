#pragma once
#include "core/record/CH_Num.h"
#include "core/record/ChannelState.h"
#include "core/record/WaveMemLayout.h"
#include "core/synth/SineTable.h"

#include <type_traits>

class CGroupParam;

// Resampling of any length ratio with wrap-around:
// dst[i] = src[(srcLen * i / count + start) mod srcLen]; count below 1 becomes 1.
void SampleWaveData(short* dst, int count, short* src, int srcLen, int start);

// One sample of the stretched top of a band-limited edge: the last r samples
// of the edge template spread over `tail` samples.
short CalcPulseEdgeValue(const short* edge, int A, int len, int i, int start, int tail, int r, double u);

// The waveform tables an analog channel's FPGA plays and the previews the
// groups draw, all in the channel's wave memory. Static; GUI thread only.
// A channel argument is 0 or 1.
class CWaveGreate {
public:
    CWaveGreate() = delete;

    static void Init();
    // The channel's wave memory (CH2's for CH2 and the panels, else CH1's);
    // the state model shows it as its channels' WaveMem.
    static short (&Memory(CH_Num ch))[WAVE_MEM_ELEMENTS];
    static short* GetWaveMem(CH_Num ch);
    // The harmonic span ratio kept after the previews.
    static double& GetHarmonicSpan(CH_Num ch);
    static double GetBaseFre(CH_Num ch);
    static double GetBasePeriod(CH_Num ch);
    static double GetModFre(CH_Num ch);

    // Base table and base preview (preview in table codes).
    static void GreateBaseWave(CGroupParam* group);
    static void GreateBaseSine(CH_Num ch);
    static void GreateBaseSquare(CH_Num ch);
    static void GreateBaseRamp(CH_Num ch);
    static void GreateBasePulse(CH_Num ch);
    static void GreateBaseNoise(CH_Num ch);
    static void GreateBaseArb(CH_Num ch);
    static void GreateBaseHarmonic(CH_Num ch);

    // Trapezoid pulse; the rising edge starts at index 0.
    static void GreatePulse(short* table, int count, short low, short high, double period, double duty,
                            double rise, double fall);
    // Square or pulse whose edges blend a straight ramp with a half sine; the
    // middle of the rising edge is index 0. Uses shared edge templates.
    static void GreatSquareWaveSin(CH_Num ch, short* table, int count, double amplitude, double rise, double fall,
                                   double period, double duty, double fastest, double minEdge);
    // The channel's pulse into the band-limited table.
    static void GreateBasePulseSin(CH_Num ch);
    // 1 when the base preview of a very narrow or wide duty was drawn here.
    static int MakeOnePixPulse(CH_Num ch);
    // Decimating copy with wrap-around; srcLen is a multiple of dstLen.
    static void sample(short* src, int srcLen, int start, short* dst, int dstLen, int dstStart);

    // Clamps value into the range spanned by a and b (in either order).
    template <typename T, typename L, typename H>
    static void LimitRang(T& value, L a, H b) {
        using C = std::common_type_t<L, H>;
        C lo = a, hi = b;
        if (hi < lo) {
            const C t = lo;
            lo = hi;
            hi = t;
        }
        if (value > hi) value = T(hi);
        if (value < lo) value = T(lo);
    }

    // Modulation and sweep sources and previews; the entry is GreateWave.
    static void GreateWave(CGroupParam* group);
    static void GreateSweepWave(CH_Num ch);
    static void GreateSweepLiner(CH_Num ch);
    static void GreateSweepLog(CH_Num ch);
    static void GreateModWave(CH_Num ch, WORK_MODE mode);
    static void GreateModAM(CH_Num ch);
    static void GreateModFM(CH_Num ch);
    static void GreateModPM(CH_Num ch);
    static void GreateModASK(CH_Num ch);
    static void GreateModFSK(CH_Num ch);
    static void GreateModPSK(CH_Num ch);
    static void GreateModBPSK(CH_Num ch);
    static void GreateModQPSK(CH_Num ch);
    static void GreateModOSK(CH_Num ch);
    static void GreateModQAM(CH_Num ch);
    static void GreateModPWM(CH_Num ch);
    static void GreateModSUM(CH_Num ch);
    static void GreateModSrc(CH_Num ch, MOD_WAVE_TYPE type);
    static void GreateModSrcSine(CH_Num ch);
    static void GreateModSrcSquare(CH_Num ch);
    static void GreateModSrcUpRamp(CH_Num ch);
    static void GreateModSrcDnRamp(CH_Num ch);
    static void GreateModSrcNoise(CH_Num ch);
    static void GreateModSrcArb(CH_Num ch);
    // Draws the OSK source preview directly.
    static void GreateModSrcOSK(CH_Num ch);
};
