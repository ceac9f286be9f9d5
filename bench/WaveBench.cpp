// The 16384-point base tables, each beside a plain per-sample transcription of
// its formula. The set-up of every pair checks that both give the same table.
// A base table is timed as the group's recomputation builds it: table, Vrms
// ratio where the wave has one, and the base preview.
#include "Param/menu/CGroupParam.h"
#include "core/cal/CChCharacter.h"
#include "core/hw/CSetParam.h"
#include "core/state/CSysParam.h"
#include "core/synth/CWaveGreate.h"
#include "core/record/ChRecord.h"
#include "core/record/HWinfo.h"
#include "core/synth/HarmonicMask.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int N = WAVE_POINTS;
constexpr int A = WAVE_FULL_SCALE;

// The shared input of all pairs, written into the CH1 record, globals and arb memory that both
// sides read. Changing a value moves both sides together, but the band-limited pairs take their 1
// MHz period and some edge times from their own calls.
struct Setup {
    Setup() {
        CWaveGreate::Init();
        Bandwidth.MinEdgeTime = 4.2e-9;
        CSetParam::ATT[CH1] = 0;
        std::memset(&HWinfo, 0, sizeof HWinfo);
        HWinfoParam& r = ChRecord(CH1);
        r.Frequency = 1e3;
        r.AmpVpp = 5;
        r.Duty = 30;
        r.Phase = 30;
        r.Symmetry = 35;
        r.RiseTime = 10e-6;
        r.FallTime = 20e-6;
        r.HarmType = 2;
        r.HarmOrder = 16;
        for (int j = 0; j < kHWinfoHarmonics; ++j) {
            r.HarmAmp[j] = 5.0 / (j + 2);
            r.HarmPhase[j] = 24.0 * j;
        }
        short* arb = CWaveGreate::GetWaveMem(CH1) + WM_ARB;
        // A repeating ramp: i * 7 wraps at 27305, so the steps are 7 apart until i = 3901, where
        // 27307 wraps to 2.
        for (int i = 0; i < N; ++i) arb[i] = short((i * 7) % 27305 - A);
    }
};

// The static local runs Setup on the first call only, so whatever a wave changes in the record
// afterwards stays changed for the benchmarks that follow.
void Prepare() { static Setup once; }

short* Base() { return CWaveGreate::GetWaveMem(CH1) + WM_BASE; }
short* Band() { return CWaveGreate::GetWaveMem(CH1) + WM_BAND; }

// Transcriptions, one sample at a time, as the formulas read.

void PlainSine(short* t) {
    for (int i = 0; i < N; ++i) t[i] = sintable[i];
}

void PlainDc(short* t) {
    for (int i = 0; i < N; ++i) t[i] = A;
}

void PlainArb(short* t) {
    const short* arb = CWaveGreate::GetWaveMem(CH1) + WM_ARB;
    for (int i = 0; i < N; ++i) t[i] = arb[i];
}

// Times are in seconds, duty in percent, measured between the middles of the two edges. For the
// pulse (1 ms, 30 %, edges of 12.5 and 25 us) R = 204, F0 = 4812 and F1 = 5222.
void PlainTrapezoid(short* t, double period, double duty, double rise, double fall) {
    const double D = duty * period / 100;
    int R = int(N * rise / period);
    const int F0 = int(N * (rise / 2 + D - fall / 2) / period);
    int F1 = int(N * (rise / 2 + D + fall / 2) / period);
    // Short edges truncate to no samples, and both lengths are divisors below. The 1 kHz square
    // has 16384 * 4.2e-9 / 1e-3 = 0.07, so R becomes 1, and F0 = F1 = 4915 becomes 4915 and 4916.
    if (R == 0) R = 1;
    if (F1 == F0) F1 = F0 + 1;
    for (int i = 0; i < N; ++i) {
        if (i < R)
            t[i] = short(-A + (2 * A * i) / R);
        else if (i < F0)
            t[i] = A;
        else if (i < F1)
            t[i] = short(A - (2 * A * (i - F0)) / (F1 - F0));
        else
            t[i] = -A;
    }
}

void PlainSquare(short* t) {
    const HWinfoParam& r = ChRecord(CH1);
    PlainTrapezoid(t, 1 / r.Frequency, r.Duty, Bandwidth.MinEdgeTime, Bandwidth.MinEdgeTime);
}

void PlainPulse(short* t) {
    const HWinfoParam& r = ChRecord(CH1);
    PlainTrapezoid(t, 1 / r.Frequency, r.Duty, r.RiseTime / 0.8, r.FallTime / 0.8);
}

void PlainRamp(short* t) {
    int R = int(float(ChRecord(CH1).Symmetry) * 16384.0f / 100.0f);
    // The limits keep R and F at 2 or more, so neither slope divides by zero. A symmetry of 35
    // gives R = 5734 and F = 10650.
    if (R <= 1) R = 2;
    if (R > 16382) R = 16382;
    const int F = N - R;
    // Rising samples are forced odd and falling ones even; the byte comparison covers that lowest
    // bit too.
    for (int i = 0; i < N; ++i)
        t[i] = i < R ? short(((i * 27304) / R - A) | 1) : short((A - ((i - R) * 27304) / F) & ~1);
}

void PlainNoise(short* t) {
    // Reseeding on each call makes the sequence repeatable. The remainder keeps the sign of the
    // short, so samples lie within -11098 to 11098.
    std::srand(0);
    for (int i = 0; i < N; ++i) t[i] = short(short(std::rand() & 0xFFFF) % 11099);
}

void PlainHarmonic(short* t) {
    const HWinfoParam& r = ChRecord(CH1);
    static float work[N];
    // Degrees become table steps: 30 gives 1365. The loop below lifts a negative phase into range
    // before it is used as an index.
    int P = int(r.Phase * 16384 / 360);
    while (P < 0) P += 16384;
    const float M = float(GetHarmonicMaxVpp(CH1));
    const unsigned short mask = GetHarmonicOnOffMask(CH1);
    for (int i = 0; i < N; ++i) {
        work[i] = sintable[(i + P) % 16384] * float(r.AmpVpp) / M;
        // j = 0 is the second harmonic, switched by mask bit 0x4000, and each further one uses the
        // next lower bit. HarmOrder 16 therefore runs up to j = 14, the sixteenth harmonic and bit
        // 0x0001.
        for (int j = 0; j < r.HarmOrder - 1; ++j) {
            if (!(mask & (0x4000 >> j))) continue;
            const float a = float(r.HarmAmp[j]) / M;
            const int Pj = int(r.HarmPhase[j] * 16384 / 360);
            work[i] += sintable[((j + 2) * i + Pj) % 16384] * a;
        }
    }
    float hi = work[0], lo = work[0];
    for (int i = 1; i < N; ++i) {
        if (work[i] > hi) hi = work[i];
        if (work[i] < lo) lo = work[i];
    }
    const float dstMid = 0, srcMid = float((double(hi) + double(lo)) / 2);
    // Truncation makes any midpoint between -2 and 2 count as centred. With hi = 100 and lo = -97
    // the midpoint is 1.5, so the wave is scaled by hi alone and no offset is removed.
    const bool centred = int(srcMid) >= -1 && int(srcMid) <= 1;
    const float k = float(27304.0 / (double(hi) - double(lo)));
    for (int i = 0; i < N; ++i) {
        // The mix of float and double is part of the formula: short() truncates, so a different
        // rounding can change a sample by one and fail the comparison.
        const float v = centred ? float(double(work[i]) * 13652.0f / hi) : (work[i] - srcMid) * k + dstMid;
        t[i] = short(v);
    }
}

// Builds each edge as a blend of a straight line and a sine, with a stretched tail into the flat
// part. For the 1 MHz square, rs = 5 ns, h = 81, r = 40 and bR = 41.
void PlainBandLimited(short* t, double rise, double fall, double T, double duty) {
    static short up[N], down[N];
    const double minEdge = Bandwidth.MinEdgeTime;
    // 16384 / 8e7 / T passes 16384 once the period drops below about 12.5 ns; such a wave is just
    // the sine. At 1 us the value is 204.
    if (int(16384 / 8e7 / T) > 16384) {
        for (int i = 0; i < N; ++i) t[i] = sintable[i];
        return;
    }
    const double rs = (rise - 2e-10) / 0.8, fs = (fall - 2e-10) / 0.8;
    const int h = int(rs * 16384 / T), l = int(fs * 16384 / T);
    // Starting three quarters into the table makes the first h entries climb from the sine's
    // minimum to its maximum. Both arrays hold N entries, so 2 * h and 2 * l must not exceed N.
    for (int i = 0; i < 2 * h; ++i) up[i] = sintable[((16384 * i) / (2 * h) + 12288) % 16384];
    for (int i = 0; i < 2 * l; ++i) down[i] = sintable[((16384 * i) / (2 * l) + 12288) % 16384];
    // The sine's share of each edge. It is 0.7056 for the 5 ns edge and falls to about 0.12 for
    // the pulse's 12.25 ns rise, so slower edges are nearly straight.
    const double uR = (minEdge / rs) * (minEdge / rs), uF = (minEdge / fs) * (minEdge / fs);
    const double m = CSetParam::GetATT(CH1) == 0 ? 2.2e-9 : 1.6e-9;
    const int r = int((minEdge - 2e-10) / 0.8 * 16384 / T / 2);
    const int bR = h - r, eR = int(h * (m / rs + 1)), tR = eR - bR;
    const int bF = l - r, eF = int(l * (m / fs + 1)), tF = eF - bF;
    const int S = int(N * duty / 100) + h / 2 - l / 2;
    // Spreads the last r samples of an edge over tail samples. k walks them slowed down, j at
    // normal speed until it stops at r - 1, and f shifts the weight from j to k. At i == start
    // both are 0, so the tail joins the edge without a jump.
    auto top = [r](const short* e, int len, int i, int start, int tail, double u) {
        const int k = (i - start) * r / tail;
        const int j = i - start < r ? i - start : r - 1;
        const double f = double(j) / tail;
        const int w = int(e[start + k] * (1 - (1 - f) * (1 - u)) + e[start + j] * (1 - f) * (1 - u));
        return short(int((1 - u) * ((2 * A * (start + k)) / len - A) + w * u));
    };
    for (int i = 0; i < N; ++i) {
        short v;
        if (i < eR)
            v = i < bR ? short(int((1 - uR) * (2.0 * A * i / h - A) + up[i] * uR)) : top(up, h, i, bR, tR, uR);
        else if (i < S)
            v = A;
        else if (i < S + eF)
            v = i - S < bF ? short(-int((1 - uF) * (2.0 * A * (i - S) / l - A) + down[i - S] * uF))
                           : short(-top(down, l, i - S, bF, tF, uF));
        else
            v = -A;
        // Rotates the table left by h / 2 so the middle of the rising edge lands on index 0; with
        // h = 81, sample 40 goes to 0 and sample 0 wraps to 16344.
        t[(i - h / 2 + 16384) % 16384] = v;
    }
}

void FastBandSquare() {
    const double e = Bandwidth.MinEdgeTime;
    CWaveGreate::GreatSquareWaveSin(CH1, Band(), N, A, e, e, 1e-6, 30, 8e7, e);
}

void PlainBandSquare(short* t) {
    const double e = Bandwidth.MinEdgeTime;
    PlainBandLimited(t, e, e, 1e-6, 30);
}

// The call takes only the channel, so the 1 MHz settings go through the record and are put back
// afterwards, because the 1 kHz waves read the same fields. Duty is left at the record's value,
// which the transcription reads too.
void FastBandPulse() {
    HWinfoParam& r = ChRecord(CH1);
    const double f = r.Frequency, rise = r.RiseTime, fall = r.FallTime;
    r.Frequency = 1e6;
    r.RiseTime = 10e-9;
    r.FallTime = 20e-9;
    CWaveGreate::GreateBasePulseSin(CH1);
    r.Frequency = f;
    r.RiseTime = rise;
    r.FallTime = fall;
}

void PlainBandPulse(short* t) { PlainBandLimited(t, 10e-9, 20e-9, 1e-6, ChRecord(CH1).Duty); }

struct Wave {
    void (*fast)();
    void (*plain)(short*);
    bool band;  // result in the band-limited table
};

// Compares once, outside the timed loop, and a mismatch ends the benchmark with an error instead
// of a time. That first w.fast() also takes one-time costs, such as the static group in Road, out
// of the measurement.
void Fast(benchmark::State& state, const Wave& w) {
    Prepare();
    std::vector<short> plain(N);
    w.plain(plain.data());
    w.fast();
    const short* got = w.band ? Band() : Base();
    if (std::memcmp(got, plain.data(), N * sizeof(short)) != 0) {
        state.SkipWithError("the table differs from its transcription");
        return;
    }
    for (auto _ : state) {
        w.fast();
        // Makes the compiler treat the table's memory as observed, so the writes of an iteration
        // cannot be dropped.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * N);
}

void Plain(benchmark::State& state, const Wave& w) {
    Prepare();
    std::vector<short> t(N);
    for (auto _ : state) {
        w.plain(t.data());
        benchmark::DoNotOptimize(t.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * N);
}

// The base-wave road of a group of CH1 for one wave.
template <BASE_WAVE_TYPE type>
void Road() {
    // One group per wave type, built on the first call and reused. SetBaseWave is repeated each
    // time because other roads select their own wave on the same channel.
    static CGroupParam group(CH1, nullptr, nullptr);
    CSysParam::SetBaseWave(CH1, type);
    CWaveGreate::GreateBaseWave(&group);
}

const Wave kSine{Road<WAVE_SINE>, PlainSine, false};
const Wave kSquare{Road<WAVE_SQUARE>, PlainSquare, false};
const Wave kRamp{Road<WAVE_RAMP>, PlainRamp, false};
const Wave kPulse{Road<WAVE_PULSE>, PlainPulse, false};
const Wave kNoise{Road<WAVE_NOISE>, PlainNoise, false};
const Wave kArb{Road<WAVE_ARB>, PlainArb, false};
const Wave kHarmonic{Road<WAVE_HARMONIC>, PlainHarmonic, false};
const Wave kDc{Road<WAVE_DC>, PlainDc, false};
const Wave kBandSquare{FastBandSquare, PlainBandSquare, true};
const Wave kBandPulse{FastBandPulse, PlainBandPulse, true};

}  // namespace

// Registers the two sides next to each other as Fast/name and Plain/name. The last statement has
// no semicolon; the line using the macro supplies it.
#define WAVE_PAIR(name, wave)                                                                   \
    BENCHMARK_CAPTURE(Fast, name, wave)->Unit(benchmark::kMicrosecond);                         \
    BENCHMARK_CAPTURE(Plain, name, wave)->Unit(benchmark::kMicrosecond)

WAVE_PAIR(BaseSine, kSine);
WAVE_PAIR(BaseSquare, kSquare);
WAVE_PAIR(BaseRamp, kRamp);
WAVE_PAIR(BasePulse, kPulse);
WAVE_PAIR(BaseNoise, kNoise);
WAVE_PAIR(BaseArb, kArb);
WAVE_PAIR(BaseHarmonic15, kHarmonic);
WAVE_PAIR(BaseDc, kDc);
WAVE_PAIR(BandSquare1MHz, kBandSquare);
WAVE_PAIR(BandPulse1MHz, kBandPulse);
