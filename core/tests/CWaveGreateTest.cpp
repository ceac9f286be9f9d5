/*
 * Checks the 16384-point base waves, their 256-point previews, the band-limited square and pulse,
 * and the resampling, clamping and scaling helpers. Build selects a wave and runs GreateBaseWave,
 * which reads the channel record and writes the base table and its preview into the wave memory,
 * where the tests read them as copies. The band-limited tests mostly call the generator with a
 * local buffer and explicit timing instead. The fixture saves and restores the record, the
 * bandwidth and the attenuator bytes, which are globals; the helper tests at the end use none of
 * these and run without it.
 */
#include "core/synth/CWaveGreate.h"

#include "Param/menu/CGroupParam.h"
#include "Param/items/CUnit.h"
#include "Param/menu/GlobalMethod.h"
#include "core/cal/CChCharacter.h"
#include "core/hw/CSetParam.h"
#include "core/state/CSysParam.h"
#include "core/record/ChRecord.h"
#include "core/record/HWinfo.h"
#include "core/tests/WaveMemFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

class WaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedInfo_ = HWinfo;
        savedBw_ = Bandwidth;
        std::memcpy(savedAtt_, CSetParam::ATT, sizeof savedAtt_);
        std::memset(&HWinfo, 0, sizeof HWinfo);
        CWaveGreate::Init();
        // The same 4.2 ns is passed by hand to GreatSquareWaveSin further down. The pulse test
        // compares a build that takes its timing from the globals with such a call, so the two
        // values must agree.
        Bandwidth.MinEdgeTime = 4.2e-9;
        for (CH_Num ch : {CH1, CH2}) {
            HWinfoParam& r = ChRecord(ch);
            r.Frequency = 1000;
            r.AmpVpp = 5;
            r.Duty = 50;
            r.Symmetry = 50;
            r.RiseTime = r.FallTime = 1e-6;
        }
    }
    void TearDown() override {
        HWinfo = savedInfo_;
        Bandwidth = savedBw_;
        // ATT changes the shape of band-limited edges, so a value left behind by one test could
        // alter the tables of a later one.
        std::memcpy(CSetParam::ATT, savedAtt_, sizeof savedAtt_);
    }
    std::vector<short> Base(CH_Num ch = CH1) { return Area(ch, WM_BASE, WAVE_POINTS); }
    std::vector<short> BasePreview(CH_Num ch = CH1) { return Area(ch, WM_BASE_PREVIEW, PREVIEW_POINTS); }
    void Build(CH_Num ch, BASE_WAVE_TYPE wave) {
        CSysParam::SetBaseWave(ch, wave);
        // The group lives on the stack for this one call. What remains afterwards is the wave
        // memory and the selected base wave.
        Group g(ch);
        CWaveGreate::GreateBaseWave(&g);
    }

    HWinfoRecord savedInfo_;
    _HardwareBandwidth savedBw_;
    unsigned char savedAtt_[2];
};

TEST_F(WaveTest, SineTableAndDc) {
    EXPECT_EQ(sintable[0], 0);
    EXPECT_EQ(sintable[1], 5);
    // The values are cut, not rounded: 13652 * sin(45 degrees) = 9653.4 gives 9653, and the first
    // step of 5.24 gives 5.
    EXPECT_EQ(sintable[2048], 9653);
    EXPECT_EQ(sintable[4096], 13652);
    EXPECT_EQ(sintable[12288], -13652);
    Build(CH2, WAVE_DC);
    for (short v : Base(CH2)) ASSERT_EQ(v, 13652);
    Build(CH2, WAVE_SINE);
    EXPECT_EQ(Base(CH2), std::vector<short>(sintable, sintable + WAVE_POINTS));
}

TEST_F(WaveTest, PreviewStartsAtThePhase) {
    struct Case {
        double phase;
        int start;
    } cases[] = {{0, 0}, {90, 4096}, {-90, 12288}, {450, 4096}, {-720, 0}};
    for (const Case& c : cases) {
        ChRecord(CH1).Phase = c.phase;
        Build(CH1, WAVE_SINE);
        const std::vector<short> p = BasePreview();
        for (int i = 0; i < PREVIEW_POINTS; ++i)
            ASSERT_EQ(p[i], sintable[(c.start + 64 * i) % WAVE_POINTS]) << c.phase << " point " << i;
    }
}

// The rise length R of a ramp: its rising samples are odd, the rest even.
int RampRise(const std::vector<short>& t) {
    // The parity of the samples marks the direction, so the rise is counted without looking at
    // levels. An odd sample after the first even one gives -1, which matches no expected length.
    int R = 0;
    while (R < int(t.size()) && (t[R] & 1)) ++R;
    for (size_t i = R; i < t.size(); ++i)
        if (t[i] & 1) return -1;
    return R;
}

TEST_F(WaveTest, RampRiseLengthAndSampleParity) {
    // R is symmetry / 100 * 16384, held between 2 and 16382 so that both slopes keep at least two
    // samples: 0.001 % would give 0.16 and becomes 2, 100 % would give 16384 and becomes 16382.
    struct Case {
        double symmetry;
        int R;
    } cases[] = {{0, 2}, {0.001, 2}, {50, 8192}, {99.99, 16382}, {100, 16382}};
    for (const Case& c : cases) {
        ChRecord(CH1).Symmetry = c.symmetry;
        Build(CH1, WAVE_RAMP);
        const std::vector<short> t = Base();
        EXPECT_EQ(RampRise(t), c.R) << c.symmetry;
        EXPECT_EQ(t[0], -13651) << c.symmetry;
        EXPECT_EQ(t[c.R], 13652) << c.symmetry;
    }
}

TEST_F(WaveTest, NoiseIsTheSameOnEveryCallAndInRange) {
    Build(CH1, WAVE_NOISE);
    const std::vector<short> first = Base();
    // Moving the rand() sequence by a new seed and a hundred draws shows that the table doesn't
    // depend on the generator's state at the call.
    std::srand(12345);
    for (int i = 0; i < 100; ++i) (void)std::rand();
    Build(CH1, WAVE_NOISE);
    EXPECT_EQ(Base(), first);
    const auto [lo, hi] = std::minmax_element(first.begin(), first.end());
    EXPECT_GE(*lo, -11098);
    EXPECT_LE(*hi, 11098);
    EXPECT_LT(*lo, -10000);  // spread over the range, not a constant
    EXPECT_GT(*hi, 10000);
}

TEST_F(WaveTest, SquareTrapezoidAtOneKilohertz) {
    Build(CH1, WAVE_SQUARE);
    const std::vector<short> t = Base();
    // R 1, F0 8192, F1 8193
    EXPECT_EQ(t[0], -13652);
    // The rise is over after one sample. SetUp's RiseTime of 1 us would take about 16 of the 16384
    // samples in a 1 ms period, so the square doesn't use the channel's edge times.
    EXPECT_EQ(t[1], 13652);
    EXPECT_EQ(t[8192], 13652);
    EXPECT_EQ(t[8193], -13652);
    EXPECT_EQ(t[16383], -13652);
    // Without samples between the two levels, the rms of the square equals its peak, which gives
    // the ratio 1.
    EXPECT_NEAR(CUnit::GetArbVrms(CH1), 1.0, 1e-12);
}

TEST_F(WaveTest, PulseTrapezoidEdges) {
    short t[WAVE_POINTS];
    // period 16384 units: edges of 1024 and 2048 samples, 25 % duty
    CWaveGreate::GreatePulse(t, WAVE_POINTS, -13652, 13652, 1.0, 25, 1024.0 / 16384, 2048.0 / 16384);
    EXPECT_EQ(t[0], -13652);
    EXPECT_EQ(t[512], 0);                // middle of the rise
    EXPECT_EQ(t[1024], 13652);
    EXPECT_EQ(t[3583], 13652);           // F0 = 512 + 4096 - 1024
    EXPECT_EQ(t[4608], 0);               // middle of the fall, D after the rise's
    EXPECT_EQ(t[5632], -13652);
    // the base pulse takes its 10-90 % edges as 80 % of the straight edge
    HWinfoParam& r = ChRecord(CH1);
    r.Frequency = 4;
    r.RiseTime = 0.01;
    r.FallTime = 0.02;
    r.Duty = 25;
    Build(CH1, WAVE_PULSE);
    CWaveGreate::GreatePulse(t, WAVE_POINTS, -13652, 13652, 0.25, 25, 0.01 / 0.8, 0.02 / 0.8);
    EXPECT_EQ(Base(), std::vector<short>(t, t + WAVE_POINTS));
    // In integers 2 * 13652 * 3 / 819 is 100, so the sample is -13652 + 100 = -13552. The sum is
    // written out to pin the order of multiplying and dividing.
    EXPECT_EQ(Base()[3], 13652 - 2 * 13652 + 2 * 13652 * 3 / 819);  // R = 16384 * 0.0125 / 0.25 = 819
}

TEST_F(WaveTest, OnePixelPreviewOnlyBeyondOnePixelOfDuty) {
    ChRecord(CH1).Phase = 90;  // marks at trunc(-64) + 256 = 192
    // One of 256 points is 100 / 256 = 0.390625 % of the period. Duties up to that value, or
    // within it of 100 %, get a single marked point; 0.4 and 99.6 are just outside and are sampled
    // as usual.
    struct Case {
        BASE_WAVE_TYPE wave;
        double duty;
        short mark;  // 0: sampled from the table
    } cases[] = {{WAVE_SQUARE, 0.39, 13652}, {WAVE_PULSE, 99.7, -13652}, {WAVE_SQUARE, 0.4, 0},
                 {WAVE_PULSE, 99.6, 0},      {WAVE_PULSE, 0.390625, 13652}, {WAVE_SQUARE, 99.609375, -13652}};
    for (const Case& c : cases) {
        ChRecord(CH1).Duty = c.duty;
        Build(CH1, c.wave);
        const std::vector<short> p = BasePreview();
        const std::vector<short> t = Base();
        for (int i = 0; i < PREVIEW_POINTS; ++i) {
            // A short pulse is one high point on a low line, a long one the reverse, hence the
            // negated mark elsewhere. Sampled previews start at 4096, the 90 degree phase.
            const short want = c.mark ? (i == 192 ? c.mark : short(-c.mark)) : t[(4096 + 64 * i) % WAVE_POINTS];
            ASSERT_EQ(p[i], want) << c.duty << " point " << i;
        }
    }
}

TEST_F(WaveTest, HarmonicAllOffIsTheShiftedFundamental) {
    HWinfoParam& r = ChRecord(CH1);
    r.Phase = 90;
    r.HarmOrder = 16;
    r.HarmType = 3;
    r.HarmUserMask = 0;
    // 9 is larger than AmpVpp, so a disabled harmonic that slipped into the sum or into the search
    // for the largest amplitude would change both the table and the span.
    for (double& a : r.HarmAmp) a = 9;  // disabled: neither summed nor the scale
    Build(CH1, WAVE_HARMONIC);
    const std::vector<short> t = Base();
    // Unlike the sine, whose table stays fixed while the preview moves, the harmonic table itself
    // is shifted by the phase: 90 degrees are 4096 samples.
    for (int i = 0; i < WAVE_POINTS; ++i) ASSERT_EQ(t[i], sintable[(i + 4096) % WAVE_POINTS]) << i;
    EXPECT_DOUBLE_EQ(CWaveGreate::GetHarmonicSpan(CH1), 1.0);
    // the preview comes from index 0: the phase is already in the table
    EXPECT_EQ(BasePreview()[0], t[0]);
    EXPECT_EQ(BasePreview()[1], t[64]);
}

// Half the peak-to-peak of a * sin x + b * sin 2x.
double SumSpan(double a, double b) {
    // Starting both limits at 0 is harmless, because the sum is exactly 0 at i = 0. Sampling at
    // the table's own 16384 positions keeps the result comparable with the built wave.
    double lo = 0, hi = 0;
    for (int i = 0; i < WAVE_POINTS; ++i) {
        const double x = i * 2 * M_PI / WAVE_POINTS;
        const double v = a * std::sin(x) + b * std::sin(2 * x);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    return (hi - lo) / 2;
}

TEST_F(WaveTest, HarmonicSumKeepsItsSpanAndFillsFullScale) {
    HWinfoParam& r = ChRecord(CH2);
    r.AmpVpp = 2;
    r.HarmOrder = 2;  // the second harmonic alone
    r.HarmType = 2;
    r.HarmAmp[0] = 1;
    Build(CH2, WAVE_HARMONIC);
    // sin x + sin(2x) / 2 peaks at +-1.299
    EXPECT_NEAR(CWaveGreate::GetHarmonicSpan(CH2), SumSpan(1, 0.5), 1e-3);
    const std::vector<short> t = Base(CH2);
    const auto [lo, hi] = std::minmax_element(t.begin(), t.end());
    // The table is stretched to full scale whatever the sum's own peak was, so the real height
    // survives only in the span. The two counts of slack allow for rounding.
    EXPECT_GE(*lo, -13652);
    EXPECT_LE(*lo, -13650);
    EXPECT_GE(*hi, 13650);
    EXPECT_LE(*hi, 13652);
    // the harmonic is weighed by its own amplitude over the largest
    r.HarmAmp[0] = 4;
    Build(CH2, WAVE_HARMONIC);
    // Now the harmonic is the largest, so the weights swap: 2 / 4 = 0.5 and 4 / 4 = 1.
    EXPECT_NEAR(CWaveGreate::GetHarmonicSpan(CH2), SumSpan(0.5, 1), 1e-3);
    // every amplitude 0: a flat table, no NaN
    r.AmpVpp = 0;
    r.HarmAmp[0] = 0;
    Build(CH2, WAVE_HARMONIC);
    for (short v : Base(CH2)) ASSERT_EQ(v, 0);
    EXPECT_EQ(CWaveGreate::GetHarmonicSpan(CH2), 0.0);
}

TEST_F(WaveTest, ArbitraryCopiesItsTableAndOtherTypesKeepTheLast) {
    short* mem = CWaveGreate::GetWaveMem(CH1);
    // The values run from -8192 to 8191 without repeating, so a copy with an offset would be
    // noticed.
    for (int i = 0; i < WAVE_POINTS; ++i) mem[WM_ARB + i] = short(i - 8192);
    Build(CH1, WAVE_ARB);
    EXPECT_EQ(Base(), Area(CH1, WM_ARB, WAVE_POINTS));
    // The sine replaces the arbitrary table first, so the loop can tell a kept table from one that
    // was copied again from the arbitrary area.
    Build(CH1, WAVE_SINE);
    for (int type : {2, 9, -1}) {
        CSysParam::SetBaseWave(CH1, BASE_WAVE_TYPE(type));
        Group g(CH1);
        CWaveGreate::GreateBaseWave(&g);
        EXPECT_EQ(Base(), std::vector<short>(sintable, sintable + WAVE_POINTS)) << type;
    }
}

// Index of the rising and falling zero crossings (first index at or past 0).
void Crossings(const short* t, int& rise, int& fall) {
    rise = fall = -1;
    for (int i = 0; i < WAVE_POINTS; ++i) {
        // The neighbour of sample 0 is sample 16383, so an edge at the seam of the period is
        // found. With several crossings the last one wins, and -1 means there was none.
        const short prev = t[(i + WAVE_POINTS - 1) % WAVE_POINTS];
        if (prev < 0 && t[i] >= 0) rise = i;
        if (prev >= 0 && t[i] < 0) fall = i;
    }
}

TEST_F(WaveTest, BandLimitedSquare) {
    short t[WAVE_POINTS];
    // 81 MHz is above the limit of 8e7, where the generator gives the plain sine table instead of
    // a square with shaped edges.
    CWaveGreate::GreatSquareWaveSin(CH1, t, WAVE_POINTS, 13652, 4.2e-9, 4.2e-9, 1 / 81e6, 50, 8e7, 4.2e-9);
    EXPECT_EQ(std::vector<short>(t, t + WAVE_POINTS), std::vector<short>(sintable, sintable + WAVE_POINTS));

    CWaveGreate::GreatSquareWaveSin(CH1, t, WAVE_POINTS, 13652, 4.2e-9, 4.2e-9, 1e-6, 50, 8e7, 4.2e-9);
    int rise, fall;
    Crossings(t, rise, fall);
    // The rising edge sits at the seam, so its crossing may fall just before or after index 0. An
    // index of 16383 counts as distance 1.
    EXPECT_LE(std::min(rise, WAVE_POINTS - rise), 1);
    EXPECT_LE(std::abs(fall - 8192), 1);
    EXPECT_EQ(t[4096], 13652);
    EXPECT_EQ(t[12288], -13652);
    EXPECT_EQ(*std::max_element(t, t + WAVE_POINTS), 13652);
    EXPECT_EQ(*std::min_element(t, t + WAVE_POINTS), -13652);
}

// Samples of a band-limited table that are neither top nor bottom.
int EdgeSamples(const short* t) {
    return int(std::count_if(t, t + WAVE_POINTS, [](short v) { return v != 13652 && v != -13652; }));
}

TEST_F(WaveTest, BandLimitedTopStretchFollowsTheAttenuator) {
    short direct[WAVE_POINTS], att[WAVE_POINTS];
    // Both builds have equal timing and differ in the attenuator byte alone, so the difference in
    // edge samples comes from the stretched top.
    CSetParam::ATT[CH2] = 0;
    CWaveGreate::GreatSquareWaveSin(CH2, direct, WAVE_POINTS, 13652, 4.2e-9, 4.2e-9, 1e-6, 50, 8e7, 4.2e-9);
    CSetParam::ATT[CH2] = 16;
    CWaveGreate::GreatSquareWaveSin(CH2, att, WAVE_POINTS, 13652, 4.2e-9, 4.2e-9, 1e-6, 50, 8e7, 4.2e-9);
    // 2.2 ns against 1.6 ns of stretched top per edge, at 16384 samples per us
    EXPECT_NEAR(EdgeSamples(direct) - EdgeSamples(att), 2 * 0.6e-9 * 16384 / 1e-6, 4);
}

TEST_F(WaveTest, BandLimitedEdgesStayBetweenTheMinimumAndHalfThePeriod) {
    short shortest[WAVE_POINTS], t[WAVE_POINTS];
    const double T = 1e-6;
    CWaveGreate::GreatSquareWaveSin(CH1, shortest, WAVE_POINTS, 13652, 4.2e-9, 4.2e-9, T, 50, 8e7, 4.2e-9);
    struct Case {
        double rise, fall;
    } cases[] = {{0, 0}, {1e-12, -1}, {NAN, 4.2e-9}};
    // Zero, negative and too short times must all give the table of the 4.2 ns edge. NaN compares
    // false with any bound, so the clamp must send it to the minimum as well.
    for (const Case& c : cases) {
        CWaveGreate::GreatSquareWaveSin(CH1, t, WAVE_POINTS, 13652, c.rise, c.fall, T, 50, 8e7, 4.2e-9);
        EXPECT_EQ(std::vector<short>(t, t + WAVE_POINTS), std::vector<short>(shortest, shortest + WAVE_POINTS))
            << c.rise << " " << c.fall;
    }
    // edges of a whole period or more are cut to half of it; duties at the ends
    for (double duty : {0.0, 50.0, 100.0}) {
        CWaveGreate::GreatSquareWaveSin(CH1, t, WAVE_POINTS, 13652, 2 * T, 10.0, T, duty, 8e7, 4.2e-9);
        // Here 0.2 ns + 0.8 * 500 ns = 400.2 ns is the edge time that gives a straight edge of 500
        // ns. Passing it directly must match the clamped 2 us and 10 s edges.
        const double half = 2e-10 + 0.8 * T / 2;  // a straight edge of half the period
        CWaveGreate::GreatSquareWaveSin(CH1, shortest, WAVE_POINTS, 13652, half, half, T, duty, 8e7, 4.2e-9);
        EXPECT_EQ(std::vector<short>(t, t + WAVE_POINTS), std::vector<short>(shortest, shortest + WAVE_POINTS))
            << duty;
    }
    // a minimum edge longer than half the period (80 MHz and 7 ns), a zero
    // minimum, and a zero or infinite period stay inside the templates
    CWaveGreate::GreatSquareWaveSin(CH1, t, WAVE_POINTS, 13652, 7e-9, 7e-9, 1 / 79e6, 50, 8e7, 7e-9);
    EXPECT_LE(*std::max_element(t, t + WAVE_POINTS), 13652);
    EXPECT_GE(*std::min_element(t, t + WAVE_POINTS), -13652);
    CWaveGreate::GreatSquareWaveSin(CH1, t, WAVE_POINTS, 13652, 0, 0, T, 50, 8e7, 0);
    CWaveGreate::GreatSquareWaveSin(CH1, t, WAVE_POINTS, 13652, 0, 0, INFINITY, 50, 8e7, 4.2e-9);
    EXPECT_EQ(t[0], 13652);
}

TEST_F(WaveTest, BandLimitedPulseUsesTheChannelsPulse) {
    HWinfoParam& r = ChRecord(CH2);
    r.Frequency = 1e6;
    r.Duty = 30;
    r.RiseTime = 10e-9;
    r.FallTime = 20e-9;
    // The generator reads ATT for the channel, so it is fixed before either table is built.
    CSetParam::ATT[CH2] = 0;
    CWaveGreate::GreateBasePulseSin(CH2);
    short t[WAVE_POINTS];
    CWaveGreate::GreatSquareWaveSin(CH2, t, WAVE_POINTS, 13652, 10e-9, 20e-9, 1e-6, 30, 8e7, 4.2e-9);
    // The result goes to the WM_BAND area and not to the base table. The direct call repeats the
    // record's values, with 1 / 1e6 Hz = 1e-6 as the period.
    EXPECT_EQ(Area(CH2, WM_BAND, WAVE_POINTS), std::vector<short>(t, t + WAVE_POINTS));
    int rise, fall;
    Crossings(t, rise, fall);
    EXPECT_LE(std::min(rise, WAVE_POINTS - rise), 1);
    EXPECT_NEAR(fall, 0.3 * WAVE_POINTS, 2);
}

TEST(WaveResample, DecimatingCopyAndResamplingWrap) {
    short src[16], dst[4];
    // Each sample holds its own index, so the expected lists below read directly as source
    // positions.
    for (int i = 0; i < 16; ++i) src[i] = short(i);
    CWaveGreate::sample(src, 16, 14, dst, 4, 1);
    // The step is 16 / 4 = 4 with wrap-around, and source point 14 lands at dst[1]: 10, 14, then
    // 18 and 22, which wrap to 2 and 6.
    EXPECT_EQ(std::vector<short>(dst, dst + 4), (std::vector<short>{10, 14, 2, 6}));
    short out[5];
    SampleWaveData(out, 5, src, 16, 13);
    // The step is 16 / 5 = 3.2 and positions are cut: 13, 16.2, 19.4, 22.6 and 25.8 become 13, 0,
    // 3, 6 and 9.
    EXPECT_EQ(std::vector<short>(out, out + 5), (std::vector<short>{13, 0, 3, 6, 9}));
    SampleWaveData(out, 0, src, 16, 3);  // at least one point
    EXPECT_EQ(out[0], 3);
    // stretching: each source point repeats
    short wide[6];
    SampleWaveData(wide, 6, src, 3, 0);
    EXPECT_EQ(std::vector<short>(wide, wide + 6), (std::vector<short>{0, 0, 1, 1, 2, 2}));
}

TEST(WaveResample, LimitRangTakesEitherOrderAndMixedTypes) {
    double d = 5;
    CWaveGreate::LimitRang(d, 40.0, 0.025);
    EXPECT_EQ(d, 5);
    d = 50;
    CWaveGreate::LimitRang(d, 40.0, 0.025);
    EXPECT_EQ(d, 40);
    float f = 0.01f;
    // The bounds are double and the value is float, so the limit is converted back when stored;
    // the comparison is therefore with 0.025f.
    CWaveGreate::LimitRang(f, 0.025, 40.0);
    EXPECT_EQ(f, 0.025f);
    int i = -3;
    CWaveGreate::LimitRang(i, 1, 128);
    EXPECT_EQ(i, 1);
    float g = 7;
    CWaveGreate::LimitRang(g, 8.0f, 2.0f);
    EXPECT_EQ(g, 7.0f);
}

TEST(WaveNormalize, ShortTable) {
    struct Case {
        std::vector<short> in;
        short lo, hi;
        std::vector<short> out;
    } cases[] = {
        {{5, 5, 5}, 0, 122, {61, 61, 61}},                      // flat: the middle
        {{-13652, 0, 13652}, -8191, 8191, {-8191, 0, 8191}},    // zero stays zero
        {{-13652, 6826, 13651}, -61, 61, {-61, 30, 61}},        // v * hi / max in integers
        {{-100, 0, 100}, 0, 122, {0, 61, 122}},                 // general form
        {{-2, -1, 0}, -8191, 8191, {-8191, 0, 8191}},           // top 0: no division by it
        {{0, 64, 128}, 0, 90, {0, 45, 90}},
        {{-1, 0, -1}, 0, 122, {0, 61, 0}},                      // truncated middle: kept in range
        {{-3, 1, 0}, -8191, 8191, {-8191, 8191, 0}},            // zero-centred form, kept in range
    };
    for (const Case& c : cases) {
        // Normalize works in place, so a copy is passed and c.in stays intact for the failure
        // message. In the last case -3 * 8191 / 1 = -24573 would leave the range and is held at
        // -8191.
        std::vector<short> v = c.in;
        GlobalMethod::Normalize<short>(v.data(), int(v.size()), c.lo, c.hi);
        EXPECT_EQ(v, c.out) << c.in[0] << ".." << c.in.back() << " -> " << c.lo << ".." << c.hi;
    }
    short src[3] = {0, 50, 100}, dst[3];
    // The source range is given as 0 to 200 rather than measured, so 100 is only halfway: -10 +
    // 100 * 20 / 200 = 0. src itself stays unchanged, which the Max and Min checks below rely on.
    GlobalMethod::SNormalize<short>(dst, src, 3, -10, 10, 0, 200);  // a wider given range
    EXPECT_EQ(std::vector<short>(dst, dst + 3), (std::vector<short>{-10, -5, 0}));
    EXPECT_EQ(GlobalMethod::Max<short>(src, 3), 100);
    EXPECT_EQ(GlobalMethod::Min<short>(src + 1, 2), 50);
    float fl[3] = {-1.5f, 0.25f, 2.0f};
    EXPECT_EQ(GlobalMethod::Max<float>(fl, 3), 2.0f);
    EXPECT_EQ(GlobalMethod::Min<float>(fl, 1), -1.5f);
    // The target range comes before the source range: 0.25 is 1.75 above -1.5, half of the 3.5
    // span, and so becomes 3.5 of 7.
    GlobalMethod::NormalizeMultiple<float>(fl, 3, 0.0f, 7.0f, -1.5f, 2.0f);
    EXPECT_FLOAT_EQ(fl[0], 0.0f);
    EXPECT_FLOAT_EQ(fl[1], 3.5f);
    EXPECT_FLOAT_EQ(fl[2], 7.0f);
}

}  // namespace
