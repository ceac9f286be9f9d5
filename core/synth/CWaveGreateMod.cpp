// Modulation and sweep sources and their previews.
#include "core/synth/CWaveGreate.h"

#include "Param/menu/CGroupParam.h"
#include "Param/menu/GlobalMethod.h"
#include "Param/menu/MenuCore.h"
#include "Param/menu/MenuRegistry.h"
#include "core/record/ChRecord.h"
#include "core/synth/WaveMath.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kPreviewH = 122;      // preview height
constexpr int kPreviewHSmall = 90;  // with the counter and digital-output panels open
// This step and the next divide by the point count, not by the count minus one, so a ramp ends one
// step short of its end value: entry 2047 of the table is 2047 * 7.99951171875, cut to 16375.
constexpr float kSweepPreviewStep = 16382.0f / PREVIEW_POINTS;  // 63.9921875
constexpr double kSweepTableStep = 16383.0 / SOURCE_POINTS;    // 7.99951171875
constexpr float kSweepSpan = 40;    // previews show at most 40 times the start

// The areas and the preview height of one channel.
struct View {
    // A View holds pointers, not copies, so samples written through one are seen by another View
    // of the same channel.
    explicit View(CH_Num ch)
        : mem(CWaveGreate::GetWaveMem(ch)),
          src(mem + WM_SOURCE),
          B(mem + WM_BASE_PREVIEW),
          S(mem + WM_SOURCE_PREVIEW),
          O(mem + WM_OUT_PREVIEW),
          H(MenuRegistry::IsOpenCntDgt() ? kPreviewHSmall : kPreviewH),
          M(H / 2) {}
    // Fields are initialised in this order, so mem must stay ahead of the pointers taken from it,
    // and H ahead of M, which is 61 for a height of 122 and 45 for 90.
    short* mem;
    short* src;
    short* B;
    short* S;
    short* O;
    short H;
    short M;
};

// Preview index of a value: the remainder of its truncation, kept in the preview.
inline int P(float v) { return WaveMath::Trunc(v) & (PREVIEW_POINTS - 1); }
// The mask acts as a remainder because PREVIEW_POINTS is a power of two, and it wraps negative
// indices upwards: -1 becomes 255.
inline int P(int v) { return v & (PREVIEW_POINTS - 1); }
inline int T(double v) { return WaveMath::Trunc(v); }

// Rescales in place, so the former units are lost. A method that reads S as gain, phase shift or
// key must do so before it scales S for drawing.
void Scale(short* preview, int lo, int hi) {
    GlobalMethod::Normalize<short>(preview, PREVIEW_POINTS, short(lo), short(hi));
}

short Max(const short* preview) { return GlobalMethod::Max<short>(preview, PREVIEW_POINTS); }

// A divisor from a preview's largest value; a flat zero preview divides by 1.
int Divisor(const short* preview) {
    const short m = Max(preview);
    return m ? m : 1;
}

// carrier / modulating frequency in single precision, clamped; a ratio that
// is no number (both 0) takes the lower bound.
float Ratio(double carrier, double mod, float lo, float hi) {
    // A nonzero carrier over a zero modulating frequency is infinite and ends at hi. LimitRang
    // lets a NaN through, since both its comparisons are false, hence the q == q test.
    float q = float(carrier) / float(mod);
    CWaveGreate::LimitRang(q, lo, hi);
    return q == q ? q : lo;
}

// Source shape into the table and every eighth entry into the source preview.
void SourceFrame(CH_Num ch, MOD_WAVE_TYPE type) {
    // The table must be filled before it is sampled. S leaves here in source codes, so callers
    // rescale it to suit their use.
    CWaveGreate::GreateModSrc(ch, type);
    View v(ch);
    CWaveGreate::sample(v.src, SOURCE_POINTS, 0, v.S, PREVIEW_POINTS, 0);
}

MOD_WAVE_TYPE ModWave(CH_Num ch) { return MOD_WAVE_TYPE(ChRecord(ch).ModWave); }

// The key is off where the square source is below its top (positive
// polarity) or at it (negative polarity).
bool KeyOff(int polarity, short s, short smax) { return polarity == 0 ? s != smax : s == smax; }

// Preview index step of a phase in degrees.
int PhaseSteps(double degrees) { return T(degrees * PREVIEW_POINTS / 360); }

}  // namespace

void CWaveGreate::GreateWave(CGroupParam* group) {
    if (!group) return;
    const CH_Num ch = group->CH();
    if (ch != CH1 && ch != CH2) return;
    // The base wave comes first because the modulation and sweep methods take their carrier from
    // B.
    GreateBaseWave(group);
    MenuCore* state = MenuRegistry::Core();
    // Sweep is tested before modulation and wins if both menus apply. Without a MenuCore the
    // channel gets the plain base preview.
    if (state && state->IsSweepMenu(ch)) {
        GreateSweepWave(ch);
        return;
    }
    if (state && state->IsModMenu(ch)) {
        GreateModWave(ch, WORK_MODE(ChRecord(ch).WorkMode));
        return;
    }
    View v(ch);
    Scale(v.B, 0, v.H);
}

// Sources -------------------------------------------------------------------

void CWaveGreate::GreateModSrc(CH_Num ch, MOD_WAVE_TYPE type) {
    switch (type) {
    case MODWAVE_SINE: GreateModSrcSine(ch); break;
    case MODWAVE_SQUARE: GreateModSrcSquare(ch); break;
    case MODWAVE_RAMP_UP: GreateModSrcUpRamp(ch); break;
    case MODWAVE_RAMP_DOWN: GreateModSrcDnRamp(ch); break;
    case MODWAVE_NOISE: GreateModSrcNoise(ch); break;
    case MODWAVE_ARB: GreateModSrcArb(ch); break;
    default: {  // external: the FPGA takes the modulating input
        short* src = GetWaveMem(ch) + WM_SOURCE;
        // Sampling each eighth entry later turns this into 32 preview columns of 0 followed by 224
        // of -1.
        for (int i = 0; i < SOURCE_POINTS; ++i) src[i] = i < PREVIEW_POINTS ? 0 : -1;
        break;
    }
    }
}

void CWaveGreate::GreateModSrcSine(CH_Num ch) {
    short* src = GetWaveMem(ch) + WM_SOURCE;
    sample(sintable, WAVE_POINTS, 0, src, SOURCE_POINTS, 0);
    GlobalMethod::Normalize<short>(src, SOURCE_POINTS, -MOD_FULL_SCALE, MOD_FULL_SCALE);
}

void CWaveGreate::GreateModSrcSquare(CH_Num ch) {
    short* src = GetWaveMem(ch) + WM_SOURCE;
    for (int i = 0; i < SOURCE_POINTS; ++i) src[i] = i < SOURCE_POINTS / 2 ? MOD_FULL_SCALE : -MOD_FULL_SCALE;
}

void CWaveGreate::GreateModSrcUpRamp(CH_Num ch) {
    short* src = GetWaveMem(ch) + WM_SOURCE;
    // Multiplying before dividing keeps the steps even. Entry 1024 is 0, and the last entry stays
    // just below the top, so the jump of the ramp falls on the wrap to entry 0.
    for (int i = 0; i < SOURCE_POINTS; ++i) src[i] = short(i * (2 * MOD_FULL_SCALE) / SOURCE_POINTS - MOD_FULL_SCALE);
}

void CWaveGreate::GreateModSrcDnRamp(CH_Num ch) {
    short* src = GetWaveMem(ch) + WM_SOURCE;
    for (int i = 0; i < SOURCE_POINTS; ++i) src[i] = short(MOD_FULL_SCALE - i * (2 * MOD_FULL_SCALE) / SOURCE_POINTS);
}

void CWaveGreate::GreateModSrcNoise(CH_Num ch) {
    short* src = GetWaveMem(ch) + WM_SOURCE;
    // The fixed seed yields the same noise table on each call, so a redraw shows the same picture.
    // It also restarts the C library's shared rand sequence for other users.
    std::srand(0);
    for (int i = 0; i < SOURCE_POINTS; ++i)
        src[i] = short(int(unsigned(std::rand()) & 0xFFFF) % (2 * MOD_FULL_SCALE) - MOD_FULL_SCALE);
}

void CWaveGreate::GreateModSrcArb(CH_Num ch) {
    short* mem = GetWaveMem(ch);
    std::memcpy(mem + WM_SOURCE, mem + WM_MOD_ARB, SOURCE_POINTS * sizeof(short));
}

void CWaveGreate::GreateModSrcOSK(CH_Num ch) {
    View v(ch);
    const double fmod = GetModFre(ch);
    // The oscillation time as a share of the key period, in 1/256, clamped
    // before it becomes an int: long times at high rates exceed any int.
    double share = std::trunc(ChRecord(ch).OskTime / (1 / fmod) * PREVIEW_POINTS);
    // The negated test also turns a NaN into 1. The width is a divisor below and must not be 0.
    if (!(share >= 1)) share = 1;
    // At 128 columns the rise, centred on column 64, and the fall, centred on 192, just meet and
    // form a triangle; a larger width would make them overlap.
    if (share > 128) share = 128;
    const int w = int(share);
    const int half = w / 2;
    const int H = v.H;
    // A share of a tenth gives w = 25 and half = 12. With H = 122, columns 0 to 52 are 0, column
    // 53 is 122 * 1 / 25 = 4, column 76 is 117, the top lasts through column 180, and from 204 on
    // the value is 0 again.
    for (int i = 0; i < PREVIEW_POINTS; ++i) {
        int s;
        if (i <= 64 - half)
            s = 0;
        else if (i <= 64 + half)
            s = H * (half + i - 64) / w;
        else if (i < 192 - half)
            s = H;
        else if (i < 192 + half)
            s = H - H * (half + i - 192) / w;
        else
            s = 0;
        v.S[i] = short(s);
    }
}

// Modulations ---------------------------------------------------------------

void CWaveGreate::GreateModWave(CH_Num ch, WORK_MODE mode) {
    switch (mode) {
    case WORK_FM: GreateModFM(ch); break;
    case WORK_PM: GreateModPM(ch); break;
    case WORK_AM: GreateModAM(ch); break;
    case WORK_FSK: GreateModFSK(ch); break;
    case WORK_ASK: GreateModASK(ch); break;
    case WORK_PWM: GreateModPWM(ch); break;
    case WORK_PSK: GreateModPSK(ch); break;
    case WORK_BPSK: GreateModBPSK(ch); break;
    case WORK_QPSK: GreateModQPSK(ch); break;
    case WORK_OSK: GreateModOSK(ch); break;
    case WORK_QAM: GreateModQAM(ch); break;
    case WORK_SUM: GreateModSUM(ch); break;
    default: {
        View v(ch);
        Scale(v.O, 0, v.H);
        break;
    }
    }
}

void CWaveGreate::GreateModAM(CH_Num ch) {
    SourceFrame(ch, ModWave(ch));
    View v(ch);
    const float q = Ratio(GetBaseFre(ch), GetModFre(ch), 0.025f, 40.0f);
    const double depth = ChRecord(ch).AmDepth;
    // S becomes the gain: at depth 50 and H = 122 it runs from 61 to 122, so after the division by
    // smax the carrier swings between half and full size.
    Scale(v.S, T(v.H * (1 - depth / 100)), v.H);
    Scale(v.B, -v.M, v.M);
    const int smax = Divisor(v.S);
    if (q >= 1) {
        // Shows at least four carrier periods. For q = 2 the step is 0.5, so 512 passes fill 256
        // columns with four carrier and two source periods; where passes share a column, the last
        // one stays.
        const float step = q < 4 ? q / 4 : 1;
        for (int i = 0; i * step < PREVIEW_POINTS; ++i)
            v.O[T(i * step)] = short(v.B[P(i * q)] * v.S[P(i)] / smax + v.M);
    } else {
        // The source is the faster signal here, so its index takes the ratio while the carrier
        // advances one point per pass.
        const float r = 1 / q;
        const float step = r < 4 ? r / 4 : 1;
        for (int i = 0; i * step < PREVIEW_POINTS; ++i)
            v.O[T(i * step)] = short(v.B[P(i)] * v.S[P(i * r)] / smax + v.M);
    }
    // Depth 100 is drawn from 61 to 122. This has to follow the loops, which need S as gain.
    Scale(v.S, T(v.H * (1 - depth / 200)), v.H);
}

void CWaveGreate::GreateModFM(CH_Num ch) {
    SourceFrame(ch, ModWave(ch));
    View v(ch);
    const float carrier = float(GetBaseFre(ch));
    const float dev = float(ChRecord(ch).FmDev);
    float fmod = float(GetModFre(ch));
    // Keeping the frequencies within a factor of 20 also bounds the second loop below to about 20
    // passes per column.
    LimitRang(fmod, carrier / 20, carrier * 20);
    Scale(v.B, 0, v.H);
    const short lo = GlobalMethod::Min<short>(v.S, PREVIEW_POINTS);
    const short hi = Max(v.S);
    // The carrier index advances by m per pass at the lowest source value and by (carrier + dev) /
    // fmod at the highest. Carrier 1000, dev 500 and fmod 100 give 5 to 15 points.
    const float m = (carrier - dev) / fmod;
    // A flat source keys no deviation: the carrier alone.
    const float e = hi == lo ? 0.0f : ((carrier + dev) / fmod - m) / float(hi - lo);
    float sum = 0;
    if (carrier > fmod) {
        const float s = carrier / fmod;
        const float step = s < 4 ? 4 / s : 1;
        for (int i = 0; i < step * PREVIEW_POINTS; ++i) {
            // Summing the steps, instead of multiplying i by the current rate, keeps the carrier's
            // phase continuous while the source changes that rate.
            sum += (v.S[P(i)] - lo) * e + m;
            v.O[P(i / step)] = v.B[P(sum)];
        }
    } else {
        float s = fmod / carrier;
        // For fmod at twice the carrier, s = 4 gives 1024 passes: four source periods against two
        // of the carrier.
        if (!(s >= 4)) s = 4;
        for (int i = 0; i / s < PREVIEW_POINTS; ++i) {
            sum += (v.S[P(i)] - lo) * e + m;
            v.O[T(i / s)] = v.B[P(sum)];
        }
    }
    Scale(v.S, T(v.H * (1 - double(dev) / carrier)), v.H);
}

void CWaveGreate::GreateModPM(CH_Num ch) {
    SourceFrame(ch, ModWave(ch));
    View v(ch);
    const float q = Ratio(GetBaseFre(ch), GetModFre(ch), 0.05f, 20.0f);
    const double dev = ChRecord(ch).PmDev;
    // S becomes a phase shift in preview points: a deviation of 90 degrees gives -64 to 64, a
    // quarter period each way.
    Scale(v.S, T(dev * -PREVIEW_POINTS / 360), T(dev * PREVIEW_POINTS / 360));
    Scale(v.B, 0, v.H);
    float acc = 0;
    if (q > 1) {
        const float step = q > 4 ? 1 : 4 / q;
        for (int i = 0; i / step < PREVIEW_POINTS; ++i) {
            // The added period leaves the wrapped index unchanged but keeps the sum from going
            // negative for shifts up to 360 degrees; truncation toward zero would cut negative
            // sums the other way.
            v.O[T(i / step)] = short(v.H - v.B[P(v.S[P(i)] + acc + PREVIEW_POINTS)]);
            acc += q;
        }
    } else {
        // For q = 0.5, d is 2, and 512 passes draw two carrier periods against four source
        // periods.
        const float d = 1 / q > 4 ? 1 : 4 * q;
        for (int i = 0; i / d < PREVIEW_POINTS; ++i) {
            v.O[T(i / d)] = short(v.H - v.B[P(v.S[P(i / q)] + acc + PREVIEW_POINTS)]);
            acc += 1;
        }
    }
    Scale(v.S, T(v.H * (1 - dev / 360)), v.H);
}

void CWaveGreate::GreateModASK(CH_Num ch) {
    SourceFrame(ch, MODWAVE_SQUARE);
    View v(ch);
    const float q = Ratio(GetBaseFre(ch), GetModFre(ch), 2.0f, 20.0f);
    Scale(v.B, -v.M, v.M);
    // Taken and compared while S is still in source codes. A rescale between this line and the
    // loop would break the equality test in KeyOff.
    const short smax = Max(v.S);
    const int polarity = ChRecord(ch).AskPolarity;
    for (int i = 0; i < PREVIEW_POINTS; ++i) {
        const short b = v.B[P(i * q)];
        // Off columns keep half the swing about M: with H = 122 a carrier peak ends at 91 instead
        // of 122. The closing Scale puts the key line at the same 91 and 122.
        v.O[i] = KeyOff(polarity, v.S[i], smax) ? short(T(v.M + b * 0.5f)) : short(b + v.M);
    }
    Scale(v.S, v.M + v.H / 4, v.H);
}

void CWaveGreate::GreateModFSK(CH_Num ch) {
    SourceFrame(ch, MODWAVE_SQUARE);
    View v(ch);
    const HWinfoParam& rec = ChRecord(ch);
    const float qc = Ratio(GetBaseFre(ch), GetModFre(ch), 2.0f, 20.0f);
    const float qh = Ratio(rec.FskHopFre, GetModFre(ch), 2.0f, 20.0f);
    Scale(v.S, 0, v.H);
    Scale(v.B, 0, v.H);
    const short smax = Max(v.S);
    float sum = 0;
    for (int i = 0; i < PREVIEW_POINTS; ++i) {
        v.O[i] = v.B[P(sum)];
        // Just the step size changes at a key edge, so the phase does not jump. Ratios of 10 and 5
        // draw 5 periods in one half and 2.5 in the other. The polarity field is the one ASK uses,
        // so a change to its meaning affects both.
        sum += KeyOff(rec.AskPolarity, v.S[i], smax) ? qh : qc;
    }
}

void CWaveGreate::GreateModPSK(CH_Num ch) {
    SourceFrame(ch, MODWAVE_SQUARE);
    View v(ch);
    const float q = Ratio(GetBaseFre(ch), GetModFre(ch), 0.05f, 20.0f);
    Scale(v.B, 0, v.H);
    const int e = PhaseSteps(ChRecord(ch).Phase);
    if (q >= 1) {
        // A Phase of 180 degrees gives e = 128, so from column 128 on the carrier is read half a
        // period ahead.
        for (int i = 0; i < PREVIEW_POINTS; ++i) v.O[i] = v.B[P(T(i * q) + (i > 127 ? e : 0))];
    } else {
        for (int i = 0; i < PREVIEW_POINTS; ++i) {
            int k = T(i / q);
            if (P(k) > 127) k += e;
            v.O[i] = v.B[P(k)];
        }
    }
    // The square is drawn as a picture too, not in source codes.
    Scale(v.S, 0, v.H);
}

void CWaveGreate::GreateModBPSK(CH_Num ch) {
    SourceFrame(ch, MODWAVE_SQUARE);
    View v(ch);
    const HWinfoParam& rec = ChRecord(ch);
    const float q = Ratio(GetBaseFre(ch), GetModFre(ch), 1.0f, 20.0f);
    Scale(v.S, 0, v.H);
    Scale(v.B, 0, v.H);
    const short smax = Max(v.S);
    // The off half is shifted by the difference of the two phases: 180 against 90 degrees is 128 -
    // 64 = 64 points, and equal phases draw an unbroken carrier.
    const int l = PhaseSteps(rec.BpskPhase);
    const int c = PhaseSteps(rec.Phase);
    for (int i = 0; i < PREVIEW_POINTS; ++i)
        v.O[i] = v.S[i] == smax ? v.B[P(i * q)] : v.B[P(i * q + l + PREVIEW_POINTS - c)];
}

void CWaveGreate::GreateModQPSK(CH_Num ch) {
    View v(ch);
    const HWinfoParam& rec = ChRecord(ch);
    // The lower bound of 4 gives each 64-column quarter at least one whole carrier period in which
    // its phase can be seen.
    const float q = Ratio(GetBaseFre(ch), GetModFre(ch), 4.0f, 40.0f);
    Scale(v.B, 0, v.H);
    const int c = PhaseSteps(rec.Phase);
    // The first quarter is the unshifted reference, and the other shifts are relative to the
    // carrier's own Phase. P brings negative differences into 0 to 255.
    const int g[4] = {0, P(PhaseSteps(rec.BpskPhase) - c + PREVIEW_POINTS),
                      P(PhaseSteps(rec.QpskPhase2) - c + PREVIEW_POINTS),
                      P(PhaseSteps(rec.QpskPhase3) - c + PREVIEW_POINTS)};
    for (int i = 0; i < PREVIEW_POINTS; ++i) {
        const int quarter = i / (PREVIEW_POINTS / 4);
        const int m = T(i * q);
        // The key picture is drawn directly as 0, H, 0, H; this method does not go through
        // SourceFrame.
        v.S[i] = quarter % 2 ? v.H : 0;
        v.O[i] = v.B[P(g[quarter] + m)];
    }
}

void CWaveGreate::GreateModOSK(CH_Num ch) {
    GreateModSrcOSK(ch);
    GreateBaseSine(ch);
    View v(ch);
    const float q = Ratio(GetBaseFre(ch), GetModFre(ch), 1.0f, 40.0f);
    const int smax = Divisor(v.S);
    Scale(v.B, 0, v.H);
    // The carrier is centred on zero for the gain and lifted by M afterwards, so a gain of 0 rests
    // on the middle line. The closing Scale moves S to M..H, where it follows the upper envelope.
    for (int i = 0; i < PREVIEW_POINTS; ++i) v.O[i] = short((v.B[P(i * q)] - v.M) * v.S[i] / smax + v.M);
    Scale(v.S, v.M, v.H);
}

void CWaveGreate::GreateModQAM(CH_Num ch) {
    GreateBaseSine(ch);
    View v(ch);
    sample(v.mem + WM_BASE, WAVE_POINTS, 0, v.B, PREVIEW_POINTS, 0);
    Scale(v.B, 0, v.H);
}

void CWaveGreate::GreateModPWM(CH_Num ch) {
    SourceFrame(ch, ModWave(ch));
    View v(ch);
    const HWinfoParam& rec = ChRecord(ch);
    const double dev = rec.PwmDutyDev;
    Scale(v.S, T(dev * -PREVIEW_POINTS / 100), T(dev * PREVIEW_POINTS / 100));
    GreateBaseSquare(ch);
    sample(v.mem + WM_BASE, WAVE_POINTS, 0, v.B, PREVIEW_POINTS, 0);
    Scale(v.B, 0, v.H);
    const float ratio = float(GetBaseFre(ch)) / float(GetModFre(ch));
    const int duty = T(rec.Duty * PREVIEW_POINTS / 100);
    constexpr int kCells = 8, kCell = PREVIEW_POINTS / kCells;
    for (int i = 0; i < kCells; ++i) {
        // A cell is one carrier period of 32 columns. Duty 50 is 128 points and a deviation of 20
        // makes S -51 to 51, so the high part varies from 9 to 22 columns. At ratio 8 the source
        // is read 32 points further on per cell.
        int w = (duty + v.S[P(PREVIEW_POINTS * i / ratio)]) / 8;
        // The narrowest pulse still shows one column. A width above 32 needs no clamp, since j
        // ends at 31 and the cell is simply high throughout.
        if (w < 1) w = 1;
        for (int j = 0; j < kCell; ++j) v.O[kCell * i + j] = j < w ? v.H : 0;
    }
    Scale(v.S, 0, v.H);
}

void CWaveGreate::GreateModSUM(CH_Num ch) {
    SourceFrame(ch, ModWave(ch));
    View v(ch);
    const float q = Ratio(GetBaseFre(ch), GetModFre(ch), 0.025f, 40.0f);
    const double share = ChRecord(ch).AmDepth / 100;
    // Source and carrier share the half height: with share 0.25 and M = 61 they swing by 15 and
    // 45, so their sum plus M stays within 1 to 121.
    Scale(v.S, T(-share * v.M), T(share * v.M));
    Scale(v.B, 0, v.H);
    short carrier[PREVIEW_POINTS];
    // The carrier is scaled in a local copy because B must remain at 0 to H as the base picture.
    std::memcpy(carrier, v.B, sizeof carrier);
    Scale(carrier, T(-(1 - share) * v.M), T((1 - share) * v.M));
    if (q >= 1) {
        // Here step counts passes per column, the inverse of the step in GreateModAM: q = 2 gives
        // 2, not 0.5.
        const float step = q < 4 ? 4 / q : 1;
        for (int i = 0; i < step * PREVIEW_POINTS; ++i)
            v.O[P(i / step)] = short(v.S[P(i)] + carrier[P(i * q)] + v.M);
    } else {
        const float r = 1 / q;
        const float step = r < 4 ? 4 / r : 1;
        for (int i = 0; i < step * PREVIEW_POINTS; ++i)
            v.O[P(i / step)] = short(v.S[P(i * r)] + carrier[P(i)] + v.M);
    }
    // Drawn above the base line like every other preview.
    Scale(v.S, 0, v.H);
}

// Sweeps --------------------------------------------------------------------

void CWaveGreate::GreateSweepWave(CH_Num ch) {
    switch (ChRecord(ch).SweepType) {
    case 0: GreateSweepLiner(ch); break;
    case 1: GreateSweepLog(ch); break;
    // Another SweepType leaves the previews and the source table as they were.
    default: break;
    }
}

void CWaveGreate::GreateSweepLiner(CH_Num ch) {
    View v(ch);
    const float start = float(GetBaseFre(ch));
    const double stop = ChRecord(ch).SweepStopFre;
    float stopC = float(stop);
    // The clamp serves the picture alone; the table below compares the unclamped stop. A start of
    // 1000 is drawn with stops from 25 to 40000.
    LimitRang(stopC, start / kSweepSpan, start * kSweepSpan);
    for (int i = 0; i < PREVIEW_POINTS; ++i)
        v.S[i] = short(start < stopC ? T(i * kSweepPreviewStep - MOD_FULL_SCALE) : T(MOD_FULL_SCALE - i * kSweepPreviewStep));
    const float fmin = start < stopC ? start : stopC;
    Scale(v.B, 0, v.H);
    float sum = 0;
    for (int i = 0; i < PREVIEW_POINTS; ++i) {
        // The lower frequency advances one point per column, which is one period across the
        // picture. From 1000 to 3000 the step grows from 1 to almost 3.
        sum += (stopC - start) / fmin / PREVIEW_POINTS * i + start / fmin;
        v.O[i] = v.B[P(sum)];
    }
    Scale(v.S, 0, v.H);
    // The ramp has the same size for any pair of ends; start and stop decide its direction, and
    // equal ends take the falling branch.
    for (int j = 0; j < SOURCE_POINTS; ++j)
        v.src[j] = short(start < stop ? T(j * kSweepTableStep) : T(SWEEP_TOP - j * kSweepTableStep));
}

void CWaveGreate::GreateSweepLog(CH_Num ch) {
    View v(ch);
    const double start = GetBaseFre(ch);
    const double stop = ChRecord(ch).SweepStopFre;
    double stopC = stop;
    LimitRang(stopC, start / kSweepSpan, start * double(kSweepSpan));
    {
        const double lo = start < stopC ? start : stopC;
        const double hi = start < stopC ? stopC : start;
        // The factor per column that spreads hi / lo over 256 equal ratios: 16 gives about 1.0109.
        // A falling sweep uses its inverse.
        double r = std::pow(10, std::log10(hi / lo) / PREVIEW_POINTS);
        if (start > stopC) r = 1 / r;
        // Frequencies are counted in units of lo, so g is 1 for a rising sweep and hi / lo for a
        // falling one. The scale h maps the span hi / lo - 1 to 16382: a ratio of 16 gives 16382 /
        // 15, about 1092.
        const double g = start / lo;
        // Equal ends sweep nowhere: a flat picture instead of 0 / 0.
        const double h = hi > lo ? 16382 / (hi - lo) * lo : 0;
        double l = g;
        for (int i = 0; i < PREVIEW_POINTS; ++i) {
            v.S[i] = short(start <= stopC ? T((l - g) * h - MOD_FULL_SCALE) : T((l - g) * h + MOD_FULL_SCALE));
            l *= r;
        }
        Scale(v.S, 0, v.H);
        Scale(v.B, 0, v.H);
        // Here d is the current frequency in units of lo and x the phase summed from it, so the
        // carrier stays continuous as its rate changes.
        double x = g, d = g;
        for (int i = 0; i < PREVIEW_POINTS; ++i) {
            v.O[i] = v.B[P(T(x))];
            d *= r;
            x += d;
        }
    }
    // The same steps run again with the unclamped stop, so the table spans the full ratio even
    // where the picture is limited to 40.
    const double lo = start < stop ? start : stop;
    const double hi = start < stop ? stop : start;
    double r = std::pow(10, std::log10(hi / lo) / SOURCE_POINTS);
    if (start > stop) r = 1 / r;
    const double b = start / lo;
    // Equal ends: a flat table, never a division by zero.
    const double k = hi > lo ? SWEEP_TOP / (hi - lo) * lo : 0;
    double c = b;
    for (int j = 0; j < SOURCE_POINTS; ++j) {
        // On the first pass c equals b, so the table starts at exactly 0 or SWEEP_TOP; the last
        // entry is one factor r short of the other end.
        v.src[j] = short(start <= stop ? T((c - b) * k) : T((c - b) * k + SWEEP_TOP));
        c *= r;
    }
}
