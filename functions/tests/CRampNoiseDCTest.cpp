// The ramp, noise and DC groups on the simulated board: the symmetry window
// and the ramp's steps, the noise's fixed rate, the DC offset window and line.
#include "Param/items/CParamAmplitude.h"
#include "Param/items/CParamDMTime.h"
#include "Param/items/CParamDouble.h"
#include "Param/items/CParamOffset.h"
#include "core/record/WaveMemLayout.h"
#include "functions/basic/CDC.h"
#include "functions/basic/CNoise.h"
#include "functions/basic/CRamp.h"
#include "functions/tests/BasicGroupFixture.h"

namespace {

using Ramp = BasicGroupTest<CRamp>;
using Noise = BasicGroupTest<CNoise>;
using DC = BasicGroupTest<CDC>;

// The window is symmetric about 50: a lower bound of 5 goes with an upper one of 95. At 4 kHz and
// below in these cases it is fully open.
TEST_F(Ramp, SymmetryWindowNarrowsWithTheFrequency) {
    CRamp& g = Make(14, WAVE_RAMP);
    struct Case {
        double f, lo, hi;
    };
    for (const Case& c : {Case{2e6, 5, 95}, Case{4e3, 0, 100}, Case{100, 0, 100}}) {
        rec().Frequency = c.f;
        rec().Period = 1 / c.f;
        // Starts each case at the extreme, so the value after CheckRange shows the lower bound
        // itself.
        rec().Symmetry = 0;
        g.CheckRange();
        double lo, hi;
        Range(g.symmetry, lo, hi);
        EXPECT_NEAR(lo, c.lo, 1e-9) << c.f;
        EXPECT_NEAR(hi, c.hi, 1e-9) << c.f;
        EXPECT_NEAR(rec().Symmetry, c.lo, 1e-9) << c.f << ": clamped";
    }
}

// The shorter a slope, the larger its step: at 10 % the rise takes 16 and the fall 1. At the ends
// the short slope gets 13652 and the long one stays at 1, not 0, and swapping 0 for 100 swaps the
// two steps.
TEST_F(Ramp, SymmetryBecomesTheRiseAndFallSteps) {
    CRamp& g = Make(14, WAVE_RAMP);
    struct Case {
        double symmetry;
        uint64_t rise, fall;
    };
    for (const Case& c : {Case{50, 3, 3}, Case{10, 16, 1}, Case{0, 13652, 1}, Case{100, 1, 13652}}) {
        rec().Symmetry = c.symmetry;
        g.CheckRange();
        Run();
        EXPECT_EQ(Reg(FpgaReg::TriRiseStep), c.rise) << c.symmetry;
        EXPECT_EQ(Reg(FpgaReg::TriFallStep), c.fall) << c.symmetry;
    }
    EXPECT_TRUE(BanksHold(CWaveGreate::GetWaveMem(CH1) + WM_BASE));
    EXPECT_EQ(Reg(FpgaReg::BaseWaveType), uint64_t(WAVE_RAMP));
}

// The symmetry key comes last in each mode, behind whichever basic keys remain, so its position
// shifts from 3 to 4 when all four are shown.
TEST_F(Ramp, SymmetryFollowsTheBasicKeys) {
    CRamp& g = Make(14, WAVE_RAMP);
    CBasicWaveItems& i = g.Items();
    rec().WorkMode = WORK_SWEEP;
    g.UpdateItem();
    ExpectKeys({i.ampHigh, i.offsetLow, i.phase, g.symmetry}, {0, 1, 2, 3}, "sweep");
    rec().WorkMode = WORK_PSK;
    g.UpdateItem();
    ExpectKeys({i.freqPeriod, i.ampHigh, i.offsetLow, g.symmetry}, {0, 1, 2, 3}, "PSK");
    rec().WorkMode = WORK_CONTINUOUS;
    g.UpdateItem();
    ExpectKeys({i.freqPeriod, i.ampHigh, i.offsetLow, i.phase, g.symmetry}, {0, 1, 2, 3, 4}, "continuous");
    double lo, hi;
    Range(i.freq, lo, hi);
    EXPECT_DOUBLE_EQ(hi, Bandwidth.MaxRampFre);
}

// The peak sits at 48 + 0.25 x 256 = 112. Both slopes are drawn from the bottom up to it, so the
// second line starts at the right end; an equality check on QLine depends on that direction.
TEST_F(Ramp, TriangleSketchWhileTheSymmetryIsSelected) {
    CRamp& g = Make(14, WAVE_RAMP);
    EXPECT_TRUE(g.Sketch().wave.isEmpty());
    Select(g.symmetry);
    rec().Symmetry = 25;
    const PreviewSketch s = g.Sketch();
    EXPECT_EQ(s.wave, (QVector<QLine>{QLine(48, 422, 112, 300), QLine(304, 422, 112, 300)}));
    EXPECT_EQ(s.arrows, QVector<QLine>{QLine(48, 292, 112, 292)});
    EXPECT_EQ(s.dashed, QVector<QLine>{QLine(48, 361, 304, 361)});
}

// The word 2^34 is 1/16384 of 2^48, and 255 MHz / 16384 gives the 15563.96484375 Hz that the item
// shows. The record's frequency plays no part in it, nor in the levels, which are compared with
// those for 0 Hz.
TEST_F(Noise, FixedRateInEveryModeAndLevelsForZeroHertz) {
    CNoise& g = Make(16, WAVE_NOISE);
    ExpectKeys({g.Items().ampHigh, g.Items().offsetLow}, {0, 1}, "noise");
    for (WORK_MODE mode : {WORK_CONTINUOUS, WORK_SWEEP, WORK_AM, WORK_BURST}) {
        rec().WorkMode = mode;
        Run();
        EXPECT_EQ(Reg(FpgaReg::Fre), uint64_t(1) << 34) << mode;
    }
    EXPECT_DOUBLE_EQ(g.freq->DoubleValue(), 15563.96484375);
    EXPECT_EQ(Reg(FpgaReg::BaseWaveType), 0u);

    rec().AmpVpp = 3;
    rec().Offset = 0.5;
    const std::vector<uint64_t> zeroHertz = LevelsOf(0.0, 3, 0.5);
    rec().WorkMode = WORK_CONTINUOUS;
    Run();
    EXPECT_EQ(Levels(), zeroHertz) << "the levels as for 0 Hz";
}

// Offset and half the amplitude together may reach 10 V. With the offset selected, 6 V stays and
// the amplitude gives way: 2 x (10 - 6) = 8. With the amplitude selected, 30 is cut to the full
// 20, which leaves room only for an offset of 0 and so a high level of 10.
TEST_F(Noise, TheEditedPairKeepsItsValue) {
    CNoise& g = Make(16, WAVE_NOISE);
    rec().AmpVpp = 10;
    rec().Offset = 6;
    sel_ = 1;  // Offset/Low
    g.CheckRange();
    EXPECT_DOUBLE_EQ(rec().Offset, 6);
    EXPECT_DOUBLE_EQ(rec().AmpVpp, 8);
    rec().AmpVpp = 30;
    sel_ = 0;  // Amp/High
    g.CheckRange();
    EXPECT_DOUBLE_EQ(rec().AmpVpp, 20);
    EXPECT_DOUBLE_EQ(rec().HighLevel, 10);
}

TEST_F(DC, OffsetWindowFollowsTheLoad) {
    CDC& g = Make(19, WAVE_DC);
    struct Case {
        int load;
        double limit;
    };
    for (const Case& c : {Case{1000, 10}, Case{50, 5}}) {
        rec().Load = c.load;
        // The load is held in two places, the record and the channel's character, and the test
        // sets both so that they agree.
        CSysParam::Character(CH1)->SetLoad(c.load);
        for (double sign : {1.0, -1.0}) {
            // 15 V is beyond both limits, so the result is the bound itself, on either side of
            // zero.
            rec().Offset = 15 * sign;
            g.CheckRange();
            EXPECT_DOUBLE_EQ(rec().Offset, c.limit * sign) << c.load;
        }
    }
}

// The stored amplitude of 4 must not reach the levels: they equal those for amplitude 0 and offset
// 2. No table is uploaded, as the output is the offset alone.
TEST_F(DC, ExecuteSetsTheOffsetWithNoAmplitude) {
    CDC& g = Make(19, WAVE_DC);
    ExpectKeys({g.offset}, {0}, "DC");
    rec().AmpVpp = 4;
    rec().Offset = 2;
    const std::vector<uint64_t> dc = LevelsOf(0.0, 0.0, 2.0);
    Run();
    EXPECT_EQ(Levels(), dc);
    EXPECT_EQ(Reg(FpgaReg::BaseWaveType), 0u);
    EXPECT_EQ(Writes(FpgaReg::BaseWaveData), 0);
}

// The wide preview has its zero line at y 361 and 61 pixels a volt, the narrow one 345 and 45. A
// positive offset moves the line up, to a smaller y. At 5 V the wide line would be 305 pixels away
// but stops at 71; the narrow one stops at 55.
TEST_F(DC, LineDrawnSixtyOnePixelsAVoltAndClamped) {
    CDC& g = Make(19, WAVE_DC);
    struct Case {
        double offset;
        bool narrow;
        int y;
    };
    const Case cases[] = {{1, false, 361 - 61}, {1, true, 345 - 45},  {-1, false, 361 + 61},
                          {5, false, 361 - 71}, {-5, true, 345 + 55}, {0, false, 361}};
    for (const Case& c : cases) {
        // ChOnBits chooses the preview's shape: 0xC gives the narrow one, 0 the wide one.
        HWinfo.ChOnBits = c.narrow ? 0xC : 0;
        rec().Offset = c.offset;
        EXPECT_EQ(g.GetDCLinePos(), c.y) << c.offset << " " << c.narrow;
    }
    HWinfo.ChOnBits = 0;
    rec().Offset = 1;
    EXPECT_EQ(g.Line().wave, QVector<QLine>{QLine(48, 300, 304, 300)});
    const PreviewSketch m = g.Marks();
    // The arrow stands left of the preview and runs from the zero line to the level, 361 to 300
    // for 1 V.
    EXPECT_EQ(m.verticalArrows, QVector<QLine>{QLine(39, 361, 39, 300)});
    EXPECT_EQ(m.dashed, QVector<QLine>{QLine(48, 361, 304, 361)});
    EXPECT_EQ(m.grounds, QVector<QPoint>{QPoint(305, 361)});
}

}  // namespace
