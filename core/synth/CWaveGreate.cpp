/*
 * Computes one period of a channel's base wave as 16-bit samples, with a shorter preview, in
 * static memory per channel. GreateBaseWave picks the shape from the channel record, fills the
 * base table and samples it into the preview from the phase offset. GreatSquareWaveSin builds
 * band-limited square and pulse tables apart from that, mixing straight and sine-shaped edges.
 * Init must have filled sintable before sine, harmonic or band-limited tables are made. The edge
 * templates are shared by both channels, so two calls of GreatSquareWaveSin must not overlap.
 */
#include "core/synth/CWaveGreate.h"

#include "Param/menu/CGroupParam.h"
#include "Param/items/CUnit.h"
#include "Param/menu/GlobalMethod.h"
#include "core/cal/CChCharacter.h"
#include "core/hw/CSetParam.h"
#include "core/record/ChRecord.h"
#include "core/synth/WaveMath.h"
#include "core/synth/HarmonicMask.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// One sine period at full scale: index 0 is the rising zero crossing, and three quarters along
// lies the lowest point, where the edge templates start.
short sintable[WAVE_POINTS];

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr int kSpan = 2 * WAVE_FULL_SCALE;  // 27304, lowest to highest code
// Duties at or beyond one preview pixel of 0 % or 100 % get a drawn preview.
constexpr double kOnePixDuty = 100.0 / PREVIEW_POINTS;
// Time that the straight part of a band-limited edge leaves out.
constexpr double kEdgeBase = 2e-10;
constexpr double kEdgeShare = 0.8;  // 10-90 % of the whole straight edge
constexpr double kTopStretchAtt0 = 2.2e-9;
constexpr double kTopStretch = 1.6e-9;
constexpr double kFastest = 8e7;

// Edge templates of GreatSquareWaveSin, rewritten by every call.
short RisingEdge[WAVE_POINTS];
// Holds a rising shape as well; the fall is made by negating it.
short FallingEdge[WAVE_POINTS];

// Preview start of a phase: phase * points / 360, made non-negative.
int PhaseStart(double phase, int points) { return WaveMath::Wrap(WaveMath::Trunc(phase * points / 360), points); }

// The phase goes into the preview alone; the base table keeps starting at phase 0.
void SampleWithPhase(CH_Num ch, int start) {
    short* mem = CWaveGreate::GetWaveMem(ch);
    CWaveGreate::sample(mem + WM_BASE, WAVE_POINTS, start, mem + WM_BASE_PREVIEW, PREVIEW_POINTS, 0);
}

// Reads the base table, so it has to run after the shape has been written.
void VrmsRatio(CH_Num ch) {
    CUnit::CalcVrmsRatioShort(ch, CWaveGreate::GetWaveMem(ch) + WM_BASE, WAVE_POINTS, double(WAVE_FULL_SCALE));
}

}  // namespace

// Spreads count picks evenly over one period of src, beginning at start and wrapping round: 8
// samples, count 4 and start 6 give indexes 6, 0, 2, 4. A count below 1 still writes one entry.
// The 64-bit product keeps long tables from overflowing.
void SampleWaveData(short* dst, int count, short* src, int srcLen, int start) {
    if (count < 1) count = 1;
    if (srcLen < 1) return;
    const long long n = srcLen;
    for (int i = 0; i < count; ++i) {
        long long k = (n * i) / count + start;
        k %= n;
        if (k < 0) k += n;
        dst[i] = src[k];
    }
}

// Value inside the stretched end of an edge, where r template samples are spread over tail output
// samples. k walks the template slowed down, j at full speed until it stops at r - 1, and the
// weight of j fades as f grows. With r 4, tail 8, u 0.5 and i - start 2, k is 1, j is 2 and g is
// 0.375. The result is then mixed with the straight line by u. The caller passes i within the
// tail, so tail is above 0.
short CalcPulseEdgeValue(const short* edge, int A, int len, int i, int start, int tail, int r, double u) {
    const int k = (i - start) * r / tail;
    const int j = i - start < r ? i - start : r - 1;
    const double f = double(j) / tail;
    const double g = (1 - f) * (1 - u);
    const int w = int(edge[start + k] * (1 - g) + edge[start + j] * g);
    const int line = (2 * A * (start + k)) / len - A;
    return short(int((1 - u) * line + w * u));
}

void CWaveGreate::Init() {
    for (int i = 0; i < WAVE_POINTS; ++i) sintable[i] = short(std::sin(i * kTwoPi / WAVE_POINTS) * WAVE_FULL_SCALE);
}

namespace {
short gWaveMem[2][WAVE_MEM_ELEMENTS];
double gHarmonicSpan[2];
int MemoryIndex(CH_Num ch) { return ch == CH1 ? 0 : 1; }
}  // namespace

short (&CWaveGreate::Memory(CH_Num ch))[WAVE_MEM_ELEMENTS] { return gWaveMem[MemoryIndex(ch)]; }

short* CWaveGreate::GetWaveMem(CH_Num ch) { return gWaveMem[MemoryIndex(ch)]; }

double& CWaveGreate::GetHarmonicSpan(CH_Num ch) { return gHarmonicSpan[MemoryIndex(ch)]; }

double CWaveGreate::GetBaseFre(CH_Num ch) { return ChRecord(ch).Frequency; }

double CWaveGreate::GetBasePeriod(CH_Num ch) { return 1 / GetBaseFre(ch); }

double CWaveGreate::GetModFre(CH_Num ch) { return ChRecord(ch).ModFre; }

void CWaveGreate::GreateBaseWave(CGroupParam* group) {
    // Without a group or an analog channel the tables stay as they are.
    if (!group || !IsAnalog(group->CH())) return;
    const CH_Num ch = group->CH();
    const HWinfoParam& rec = ChRecord(ch);
    const int start = PhaseStart(rec.Phase, WAVE_POINTS);
    switch (BASE_WAVE_TYPE(ChRecord(ch).BaseWave)) {
    case WAVE_SINE:
        GreateBaseSine(ch);
        break;
    case WAVE_SQUARE:
        GreateBaseSquare(ch);
        VrmsRatio(ch);
        // The preview is already drawn; sampling the base table now would overwrite it and could
        // step over the narrow pulse.
        if (MakeOnePixPulse(ch)) return;
        break;
    case WAVE_RAMP:
        GreateBaseRamp(ch);
        VrmsRatio(ch);
        break;
    case WAVE_PULSE:
        GreateBasePulse(ch);
        VrmsRatio(ch);
        if (MakeOnePixPulse(ch)) return;
        break;
    case WAVE_NOISE:
        GreateBaseNoise(ch);
        VrmsRatio(ch);
        break;
    case WAVE_ARB:
        GreateBaseArb(ch);
        VrmsRatio(ch);
        break;
    case WAVE_HARMONIC:
        GreateBaseHarmonic(ch);
        SampleWithPhase(ch, 0);  // the phase is in the table already
        return;
    case WAVE_DC: {
        short* base = GetWaveMem(ch) + WM_BASE;
        for (int i = 0; i < WAVE_POINTS; ++i) base[i] = WAVE_FULL_SCALE;
        break;
    }
    default:  // no table of its own: the last one stays
        break;
    }
    SampleWithPhase(ch, start);
}

void CWaveGreate::GreateBaseSine(CH_Num ch) {
    std::memcpy(GetWaveMem(ch) + WM_BASE, sintable, sizeof sintable);
}

void CWaveGreate::GreateBaseSquare(CH_Num ch) {
    const double edge = Bandwidth.MinEdgeTime;
    GreatePulse(GetWaveMem(ch) + WM_BASE, WAVE_POINTS, -WAVE_FULL_SCALE, WAVE_FULL_SCALE, GetBasePeriod(ch),
                ChRecord(ch).Duty, edge, edge);
}

void CWaveGreate::GreateBasePulse(CH_Num ch) {
    const HWinfoParam& rec = ChRecord(ch);
    // The record holds 10-90 % times, while GreatePulse takes whole edges: 8 ns becomes 10 ns.
    GreatePulse(GetWaveMem(ch) + WM_BASE, WAVE_POINTS, -WAVE_FULL_SCALE, WAVE_FULL_SCALE, GetBasePeriod(ch), rec.Duty,
                rec.RiseTime / kEdgeShare, rec.FallTime / kEdgeShare);
}

void CWaveGreate::GreatePulse(short* table, int count, short low, short high, double period, double duty,
                              double rise, double fall) {
    // The rise starts at index 0, and the width is measured between the middles of the edges. With
    // 1000 points, 50 % duty and both edges a tenth of the period, R is 100, F0 is 500 and F1 is
    // 600.
    const int N = count;
    const double D = duty * period / 100;
    int R = WaveMath::Trunc(N * rise / period);
    const int F0 = WaveMath::Trunc(N * (rise / 2 + D - fall / 2) / period);
    int F1 = WaveMath::Trunc(N * (rise / 2 + D + fall / 2) / period);
    // An edge shorter than one sample gets one, as both lengths are divisors below.
    if (R == 0) R = 1;
    if (F1 == F0 && F0 < INT_MAX) F1 = F0 + 1;
    // The ramps span 2 * high, which ends on the other level only when low is -high, as the
    // callers here pass it.
    const long long h2 = 2LL * high;
    for (int i = 0; i < N; ++i) {
        long long v;
        if (i < R)
            v = low + (h2 * i) / R;
        else if (i < F0)
            v = high;
        else if (i < F1)
            v = high - (h2 * (i - (long long)F0)) / ((long long)F1 - F0);
        else
            v = low;
        table[i] = short(v);
    }
}

void CWaveGreate::GreateBaseRamp(CH_Num ch) {
    short* base = GetWaveMem(ch) + WM_BASE;
    const float r = float(ChRecord(ch).Symmetry) * float(WAVE_POINTS) / 100.0f;
    int R = WaveMath::Trunc(r);
    // Both slopes keep at least two samples, so 0 % and 100 % symmetry cause no division by zero.
    if (R <= 1) R = 2;
    if (R > WAVE_POINTS - 2) R = WAVE_POINTS - 2;
    const int F = WAVE_POINTS - R;
    // Rising samples are made odd and falling ones even: the first rising value is -13651 instead
    // of -13652. Any change to the rounding has to keep this bit.
    for (int i = 0; i < R; ++i) base[i] = short(((i * kSpan) / R - WAVE_FULL_SCALE) | 1);
    for (int i = R; i < WAVE_POINTS; ++i) base[i] = short((WAVE_FULL_SCALE - ((i - R) * kSpan) / F) & ~1);
}

void CWaveGreate::GreateBaseNoise(CH_Num ch) {
    short* base = GetWaveMem(ch) + WM_BASE;
    // The fixed seed gives the same table on each call, but it also restarts the rand() sequence
    // for the rest of the program.
    std::srand(0);
    for (int i = 0; i < WAVE_POINTS; ++i) base[i] = short(short(std::rand() & 0xFFFF) % (NOISE_FULL_SCALE + 1));
}

void CWaveGreate::GreateBaseArb(CH_Num ch) {
    short* mem = GetWaveMem(ch);
    // Uses the table a finished arbitrary load left in WM_ARB, so the load has to come first.
    std::memcpy(mem + WM_BASE, mem + WM_ARB, WAVE_POINTS * sizeof(short));
}

void CWaveGreate::GreateBaseHarmonic(CH_Num ch) {
    const HWinfoParam& rec = ChRecord(ch);
    short* base = GetWaveMem(ch) + WM_BASE;
    float work[WAVE_POINTS];
    const int P = PhaseStart(rec.Phase, WAVE_POINTS);
    const double M = GetHarmonicMaxVpp(ch);
    // Nothing to weigh by when every amplitude is 0: a flat table, not NaN.
    const float mF = float(M);
    const float fund = M > 0 ? float(rec.AmpVpp) : 0.0f;
    // Masking with WAVE_POINTS - 1 wraps the index only because the table length is a power of
    // two.
    for (int i = 0; i < WAVE_POINTS; ++i) work[i] = M > 0 ? sintable[(i + P) & (WAVE_POINTS - 1)] * fund / mF : 0.0f;

    const unsigned short mask = GetHarmonicOnOffMask(ch);
    const int positions = HarmonicPositions(ch);
    for (int j = 0; j < positions && M > 0; ++j) {
        // The mask runs from bit 14 downwards: j 0 is the second harmonic at 0x4000, j 1 the third
        // at 0x2000.
        if (!(mask & (0x4000 >> j))) continue;
        const float a = float(rec.HarmAmp[j]) / mF;
        const int Pj = WaveMath::Trunc(rec.HarmPhase[j] * WAVE_POINTS / 360);
        const int n = j + 2;
        // The index steps by n each sample; kept wrapped, it never leaves the table.
        int idx = WaveMath::Wrap(Pj, WAVE_POINTS);
        for (int i = 0; i < WAVE_POINTS; ++i) {
            work[i] += sintable[idx] * a;
            idx = (idx + n) & (WAVE_POINTS - 1);
        }
    }
    const float hi = GlobalMethod::Max<float>(work, WAVE_POINTS);
    const float lo = GlobalMethod::Min<float>(work, WAVE_POINTS);
    // Scaling to full range below loses the real swing, so its share is stored: a swing of 13652
    // out of 27304 gives 0.5.
    GetHarmonicSpan(ch) = (double(hi) - double(lo)) / kSpan;
    GlobalMethod::NormalizeMultiple<float>(work, WAVE_POINTS, -WAVE_FULL_SCALE, WAVE_FULL_SCALE, lo, hi);
    for (int i = 0; i < WAVE_POINTS; ++i) base[i] = short(work[i]);
}

// Draws a pulse too narrow for the preview as a single point, inverted near 100 % duty. Returns 1
// when drawn, 0 when normal sampling should follow.
int CWaveGreate::MakeOnePixPulse(CH_Num ch) {
    const HWinfoParam& rec = ChRecord(ch);
    short mark, line;
    if (rec.Duty <= kOnePixDuty) {
        mark = WAVE_FULL_SCALE;
        line = -WAVE_FULL_SCALE;
    } else if (rec.Duty >= 100 - kOnePixDuty) {
        mark = -WAVE_FULL_SCALE;
        line = WAVE_FULL_SCALE;
    } else {
        return 0;
    }
    short* preview = GetWaveMem(ch) + WM_BASE_PREVIEW;
    // The sign is reversed because sampling from a later start moves the wave to the left: at 90
    // degrees the pulse lands three quarters along the preview.
    const int P = PhaseStart(-rec.Phase, PREVIEW_POINTS);
    preview[P] = mark;
    for (int i = 1; i < PREVIEW_POINTS; ++i) preview[(P + i) & (PREVIEW_POINTS - 1)] = line;
    return 1;
}

void CWaveGreate::sample(short* src, int srcLen, int start, short* dst, int dstLen, int dstStart) {
    if (srcLen < 1 || dstLen < 1) return;
    // Whole steps, so the preview covers the full period when srcLen is a multiple of dstLen. A
    // longer destination gives step 0 and repeats one sample.
    const int step = srcLen / dstLen;
    int s = WaveMath::Wrap(start, srcLen);
    int d = WaveMath::Wrap(dstStart, dstLen);
    for (int i = 0; i < dstLen; ++i) {
        dst[d] = src[s];
        if (++d == dstLen) d = 0;
        s = (s + step) % srcLen;
    }
}

void CWaveGreate::GreateBasePulseSin(CH_Num ch) {
    const HWinfoParam& rec = ChRecord(ch);
    // The 10-90 % times go in unchanged, since GreatSquareWaveSin divides by the edge share
    // itself.
    GreatSquareWaveSin(ch, GetWaveMem(ch) + WM_BAND, WAVE_POINTS, WAVE_FULL_SCALE, rec.RiseTime, rec.FallTime,
                       GetBasePeriod(ch), rec.Duty, kFastest, Bandwidth.MinEdgeTime);
}

void CWaveGreate::GreatSquareWaveSin(CH_Num ch, short* table, int count, double amplitude, double rise, double fall,
                                     double period, double duty, double fastest, double minEdge) {
    const int N = count;
    const double T = period;
    if (N < 1) return;
    // Above about 80 MHz only the fundamental remains.
    if (std::trunc(WAVE_POINTS / fastest / T) > WAVE_POINTS) {
        // The sine crosses zero upwards at index 0, where built edges have the middle of their
        // rise, so the phase agrees.
        std::memcpy(table, sintable, sizeof(short) * (N < WAVE_POINTS ? N : WAVE_POINTS));
        return;
    }
    const int A = WaveMath::Trunc(amplitude);
    // An edge is kept between the minimum edge time (at least one sample of
    // straight edge) and half the period, so both templates hold it and the
    // blend never reaches before their start.
    const double shortest = std::fmax(minEdge, kEdgeBase + kEdgeShare * T / WAVE_POINTS);
    // Gives a straight edge of half a period, so h is at most WAVE_POINTS / 2 and the 2 * h
    // template entries fit.
    const double longest = kEdgeBase + kEdgeShare * T / 2;
    auto keep = [&](double e) { return std::fmin(std::fmax(e, shortest), longest); };
    const double riseS = (keep(rise) - kEdgeBase) / kEdgeShare;
    const double fallS = (keep(fall) - kEdgeBase) / kEdgeShare;
    const int h = WaveMath::Trunc(riseS * WAVE_POINTS / T);
    const int l = WaveMath::Trunc(fallS * WAVE_POINTS / T);
    // A full sine period from its lowest point is spread over 2 * h entries, so the first h climb
    // from bottom to top.
    SampleWaveData(RisingEdge, 2 * h, sintable, WAVE_POINTS, 3 * WAVE_POINTS / 4);
    SampleWaveData(FallingEdge, 2 * l, sintable, WAVE_POINTS, 3 * WAVE_POINTS / 4);
    // The sine weight is 1 at the shortest edge the hardware makes; an edge
    // cut to half the period never weighs more than that.
    const double uR = std::fmin(std::pow(minEdge / riseS, 2), 1.0);
    // The weight falls with the square of the edge time: an edge twice the minimum has a sine
    // share of 0.25, one four times as long 0.0625.
    const double uF = std::fmin(std::pow(minEdge / fallS, 2), 1.0);
    const double m = CSetParam::GetATT(ch) == 0 ? kTopStretchAtt0 : kTopStretch;
    int r = WaveMath::Trunc((minEdge - kEdgeBase) / kEdgeShare * WAVE_POINTS / T / 2);
    // Keeps r within both edges, so bR and bF cannot go negative and index before a template.
    if (r > h) r = h;
    if (r > l) r = l;
    if (r < 0) r = 0;
    const int bR = h - r;
    // The end of the edge is delayed by the time m: with h 100, an 8 ns edge and 1.6 ns of
    // stretch, it moves from sample 100 to about 120.
    const int eR = WaveMath::Trunc(h * (m / riseS + 1));
    const int tR = eR - bR;
    const int bF = l - r;
    const int eF = WaveMath::Trunc(l * (m / fallS + 1));
    const int tF = eF - bF;
    // Places the fall so that the edge middles lie the duty apart: N 1000, duty 50, h 100 and l 60
    // give 520, with middles at 50 and 550.
    const int S = WaveMath::Trunc(N * duty / 100) + h / 2 - l / 2;

    // A steep edge's end saturates at INT_MAX: the fall's end is summed wide.
    const long long fallEnd = static_cast<long long>(S) + eF;
    // Writing starts half a rise before index 0, which puts the middle of the rise at the start of
    // the table.
    int idx = WaveMath::Wrap(-(h / 2), N);
    for (int i = 0; i < N; ++i) {
        int v;
        // Tested before the fall, so where a stretched rise reaches past S, the rise takes
        // precedence.
        if (i < eR) {
            if (i < bR)
                v = int((1 - uR) * (2.0 * A * i / h - A) + RisingEdge[i] * uR);
            else
                v = CalcPulseEdgeValue(RisingEdge, A, h, i, bR, tR, r, uR);
        } else if (i < S) {
            v = A;
        } else if (i < fallEnd) {
            const int k = i - S;
            if (k < bF)
                v = -int((1 - uF) * (2.0 * A * k / l - A) + FallingEdge[k] * uF);
            else
                v = -CalcPulseEdgeValue(FallingEdge, A, l, k, bF, tF, r, uF);
        } else {
            v = -A;
        }
        table[idx] = short(v);
        if (++idx == N) idx = 0;
    }
}
