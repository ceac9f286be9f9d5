// The square and pulse groups on the simulated board: layouts, the duty and
// width kept in step, the duty and edge windows, and the pulse generator.
#include "functions/basic/CPulse.h"

#include "Param/items/CParamAmplitude.h"
#include "Param/items/CParamDMTime.h"
#include "Param/items/CParamDouble.h"
#include "Param/items/CParamOffset.h"
#include "core/record/WaveMemLayout.h"
#include "functions/CCheckParam.h"
#include "functions/basic/CParamDutyPulseWidth.h"
#include "functions/tests/BasicGroupFixture.h"

#include <cmath>

namespace {

// Runs the one CPulse class in its two forms, square and pulse, each made by its own helper. The
// tests write the record directly, then call UpdateItem for the key layout or CheckRange for the
// limits, and Run or Execute where registers matter. Frequency and Period are separate fields, so
// a test that changes one sets the other to match. The item selected beforehand matters too,
// because it decides what the sketch shows.
class Pulse : public BasicGroupTest<CPulse> {
protected:
    CPulse& Square() { return Make(13, WAVE_SQUARE, true); }
    CPulse& PulseGroup() { return Make(15, WAVE_PULSE, false); }
};

// The square drops the key that the work mode takes over: the frequency in a sweep, the phase in
// PSK. The keys behind it move up, so the second list stays without gaps.
TEST_F(Pulse, SquareLayoutsByWorkMode) {
    CPulse& g = Square();
    CBasicWaveItems& i = g.Items();
    rec().WorkMode = WORK_SWEEP;
    g.UpdateItem();
    ExpectKeys({i.ampHigh, i.offsetLow, i.phase, g.dutyWidth}, {0, 1, 2, 3}, "sweep: no frequency");
    rec().WorkMode = WORK_PSK;
    g.UpdateItem();
    ExpectKeys({i.freqPeriod, i.ampHigh, i.offsetLow, g.dutyWidth}, {0, 1, 2, 3}, "PSK: no phase");
    rec().WorkMode = WORK_CONTINUOUS;
    g.UpdateItem();
    ExpectKeys({i.freqPeriod, i.ampHigh, i.offsetLow, i.phase, g.dutyWidth}, {0, 1, 2, 3, 4}, "continuous");
}

// Unlike the square, the pulse keeps its frequency and phase keys in every mode tried. Rise and
// fall both expect 5 in the second list, so the cell number is what tells them apart: cell 6 is
// the first one after the six of page 1.
TEST_F(Pulse, PulseHasSevenKeysInEveryModeWithFallFirstOnPageTwo) {
    CPulse& g = PulseGroup();
    CBasicWaveItems& i = g.Items();
    for (WORK_MODE mode : {WORK_SWEEP, WORK_PSK, WORK_CONTINUOUS, WORK_PWM}) {
        rec().WorkMode = mode;
        g.UpdateItem();
        ExpectKeys({i.freqPeriod, i.ampHigh, i.offsetLow, i.phase, g.dutyWidth, g.rise, g.fall},
                   {0, 1, 2, 3, 4, 5, 5}, "pulse");
        EXPECT_EQ(g[6]->CellID(), 6) << "soft key 0 of page 2";
    }
}

// The shortest period has to be the reciprocal of the highest frequency, or the two items would
// allow different settings.
TEST_F(Pulse, BothFormsTakeThePulseMaximum) {
    for (bool square : {true, false}) {
        CPulse& g = square ? Square() : PulseGroup();
        double lo, hi;
        Range(g.Items().freq, lo, hi);
        EXPECT_DOUBLE_EQ(hi, Bandwidth.MaxPulseFre) << square;
        Range(g.Items().period, lo, hi);
        EXPECT_DOUBLE_EQ(lo, 1 / Bandwidth.MaxPulseFre) << square;
        EXPECT_EQ(g.StateItem(GI_DUTY), g.duty);
    }
}

// PulseKeep names the value that survives a change of frequency: 1 the width, 0 the duty. The
// other one is worked out anew from the period.
TEST_F(Pulse, SwitchingToTheWidthKeepsItInStepAndAFrequencyChangeMovesTheDuty) {
    CPulse& g = PulseGroup();
    // Differs from the 50 % of 1 ms in force, so the switch has to compute the width and not show
    // what was stored.
    rec().PulseWidth = 0.123;  // stale
    Select(g.dutyWidth);
    g.Onkey(KEY_F5, 1);  // focus the pair: consumed
    g.Onkey(KEY_F5, 1);  // show the width
    ASSERT_EQ(rec().PulseKeep, 1);
    EXPECT_DOUBLE_EQ(rec().PulseWidth, 5e-4);
    EXPECT_DOUBLE_EQ(rec().Duty, 50);

    // A width of 0.5 ms in a period of 2 ms is 25 %.
    rec().Frequency = 500;
    rec().Period = 2e-3;
    g.CheckRange();
    EXPECT_DOUBLE_EQ(rec().PulseWidth, 5e-4) << "the width shown stays";
    EXPECT_DOUBLE_EQ(rec().Duty, 25);

    // With the duty kept, 25 % of 1 ms gives 0.25 ms.
    rec().PulseKeep = 0;
    rec().Frequency = 1000;
    rec().Period = 1e-3;
    g.CheckRange();
    EXPECT_DOUBLE_EQ(rec().Duty, 25) << "the duty shown stays";
    EXPECT_DOUBLE_EQ(rec().PulseWidth, 2.5e-4);
}

TEST_F(Pulse, DutyWindowRoundsToAThousandthOfAPercentAndHoldsFiftyAtTheSquareMaximum) {
    CPulse& g = Square();
    // Bandwidth is global, so the model's values are kept here and put back before the second
    // half, which depends on them.
    const _HardwareBandwidth model = Bandwidth;
    Bandwidth.MaxSquareFre = 60e6;  // a narrowest pulse of 1/120 us: 0.000833 % at 1 kHz
    rec().Duty = 0;
    g.CheckRange();
    const double dmin = CCheckParam::MinWidth() * 100 / 1e-3;
    EXPECT_DOUBLE_EQ(rec().Duty, 0.001);
    EXPECT_GT(rec().Duty, dmin);
    Bandwidth = model;

    // At this frequency the narrowest pulse, 1 / (2 x MaxSquareFre), is exactly half the period.
    // The window shrinks to the single value 50, so 10 and 90 both land there.
    rec().Frequency = Bandwidth.MaxSquareFre;
    rec().Period = 1 / Bandwidth.MaxSquareFre;
    for (double d : {10.0, 90.0}) {
        rec().Duty = d;
        g.CheckRange();
        EXPECT_DOUBLE_EQ(rec().Duty, 50) << d;
    }
}

// At 1 kHz and 50 % each half lasts 0.5 ms. The longest edge is the shortest edge plus 0.8 of what
// remains of the half after the narrowest pulse, so a little over or under 0.4 ms; the 1 s asked
// for is cut to that on both edges.
TEST_F(Pulse, EachEdgeTakesAtMostEightyPercentOfWhatTheHalfLeaves) {
    CPulse& g = PulseGroup();
    Select(g.rise);
    rec().RiseTime = 1;
    rec().FallTime = 1;
    g.CheckRange();
    const double emax = Bandwidth.MinEdgeTime + 0.8 * (5e-4 - CCheckParam::MinWidth());
    EXPECT_NEAR(rec().RiseTime, emax, 1e-15);
    EXPECT_NEAR(rec().FallTime, emax, 1e-15);
}

// Above the square maximum the edge window closes below the shortest edge:
// the square keeps its edges all the same.
TEST_F(Pulse, SquareEdgesNeverChange) {
    CPulse& g = Square();
    // A marker in the pulse's edge fields: the square must neither show it nor overwrite it.
    rec().RiseTime = rec().FallTime = 1e-6;
    for (double f : {1e3, Bandwidth.MaxSquareFre, Bandwidth.MaxPulseFre}) {
        rec().Frequency = f;
        rec().Period = 1 / f;
        // The check is made with two different items selected, so that the result can't hang on
        // which one is being edited.
        for (CParam* item : std::vector<CParam*>{g.Items().ampHigh, g.dutyWidth}) {
            Select(item);
            g.CheckRange();
            EXPECT_DOUBLE_EQ(g.rise->DoubleValue(), Bandwidth.MinEdgeTime) << f;
            EXPECT_DOUBLE_EQ(g.fall->DoubleValue(), Bandwidth.MinEdgeTime) << f;
            double lo, hi;
            Range(g.rise, lo, hi);
            // Equal bounds leave the square's edge no other value to take.
            EXPECT_EQ(lo, hi) << f;
        }
    }
    EXPECT_EQ(rec().RiseTime, 1e-6) << "not the pulse's edges";
}

// Both forms send the same frequency word, 1000 x 2^48 / 255 MHz rounded up, and differ in the
// wave type: 1 for the square, 4 for the pulse. The high time is a share of 2^48, so 50 % is 2^47.
TEST_F(Pulse, AtOneKilohertzThePulseGeneratorRuns) {
    struct Case {
        bool square;
        uint64_t type;
    };
    for (const Case& c : {Case{true, 1}, Case{false, 4}}) {
        CPulse& g = c.square ? Square() : PulseGroup();
        g.CheckRange();
        Run();
        EXPECT_EQ(Reg(FpgaReg::BaseWaveType), c.type) << c.square;
        EXPECT_EQ(Reg(FpgaReg::Fre), 1103823439u);
        EXPECT_EQ(Reg(FpgaReg::PulseHigh), uint64_t(1) << 47) << "half the period";
        EXPECT_EQ(Writes(FpgaReg::BaseWaveData), 0) << "no table of its own";
    }
}

TEST_F(Pulse, FromOneMegahertzABandLimitedTableGoesToBothBanksOnce) {
    for (bool square : {true, false}) {
        CPulse& g = square ? Square() : PulseGroup();
        // Cleared for each form, so that the second pass can't skip its upload because of what the
        // first one left.
        std::memset(CSetParam::WaveBak, 0, sizeof CSetParam::WaveBak);
        rec().Frequency = 1e6;
        rec().Period = 1e-6;
        g.CheckRange();
        Run();
        EXPECT_EQ(Reg(FpgaReg::BaseWaveType), 0u) << square;
        EXPECT_TRUE(BanksHold(CWaveGreate::GetWaveMem(CH1) + WM_BAND)) << square;
        // The log is emptied after the first upload, so the count below covers only the repeated
        // Execute.
        board_.sim().ClearLog();
        g.Execute();
        EXPECT_EQ(Writes(FpgaReg::BaseWaveData), 0) << square << ": unchanged, not sent again";
    }
}

// One period spans x 48 to 304. In the pulse sketch the edges take 64 pixels each, rising over 48
// to 112 and falling over 176 to 240. The width arrow joins their midpoints, 80 and 208, which is
// 128 pixels or half the period. The dashed line at y 361 is halfway between 422 and 300.
TEST_F(Pulse, SketchesFollowTheSelectedItem) {
    CPulse& p = PulseGroup();
    Select(p.Items().ampHigh);
    EXPECT_TRUE(p.Sketch().wave.isEmpty()) << "the preview is drawn";
    struct Case {
        CParam* item;
        QLine arrow;
    };
    for (const Case& c : {Case{p.dutyWidth, QLine(80, 292, 208, 292)}, Case{p.rise, QLine(48, 292, 112, 292)},
                          Case{p.fall, QLine(176, 292, 240, 292)}}) {
        Select(c.item);
        const PreviewSketch s = p.Sketch();
        ASSERT_EQ(s.arrows.size(), 1);
        EXPECT_EQ(s.arrows[0], c.arrow);
        EXPECT_EQ(s.wave[0], QLine(48, 422, 112, 300));
        EXPECT_EQ(s.dashed[0], QLine(48, 361, 304, 361));
    }
    CPulse& q = Square();
    // The square has upright edges, so 25 % of 256 pixels puts the top from 48 to 112 and the
    // arrow covers the same stretch.
    rec().Duty = 25;
    Select(q.dutyWidth);
    const PreviewSketch s = q.Sketch();
    ASSERT_EQ(s.wave.size(), 4);
    EXPECT_EQ(s.wave[1], QLine(48, 300, 112, 300));
    EXPECT_EQ(s.arrows[0], QLine(48, 292, 112, 292));
}

}  // namespace
