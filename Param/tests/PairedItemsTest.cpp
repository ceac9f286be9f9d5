// Paired items: amplitude or high level, offset or low level, frequency or
// period, and the frequency windows by mode and model.
#include "AmpItemFixture.h"
#include "Param/menu/GlobalMethod.h"

#include <cmath>

namespace {

// The empty subclass gives these tests a suite name of their own; the items and the parameter
// record behind rec() come from the inherited fixture.
class Pairs : public AmpItemTest {};

// Both pairs read the same LevelSel, so F3 on the offset pair alone also changes what the
// amplitude pair shows. GetMember(-1) returns the member now shown: low and high while LevelSel is
// 1, amplitude once it is back to 0.
TEST_F(Pairs, OffsetAndLowSwitchTheAmplitudePairToo) {
    Build();
    EXPECT_EQ(offPair->GetMenuType(), MenuTypes(MT_PAIRED_EDIT));
    EXPECT_TRUE(offPair->EnSelectedProcess());
    offPair->Onkey(KEY_F3, 1);
    EXPECT_EQ(rec().LevelSel, 1);
    EXPECT_EQ(offPair->GetMember(-1), low.get());
    EXPECT_EQ(ampPair->GetMember(-1), high.get());
    offPair->Onkey(KEY_F3, 1);
    EXPECT_EQ(rec().LevelSel, 0);
    EXPECT_EQ(ampPair->GetMember(-1), amp.get());
}

// The first F2 does two things at once, leaving level mode and stepping AmpUnit to 1, while Load
// must stay at 50.
TEST_F(Pairs, AmplitudePairLeavesTheLevelsAndMovesTheUnitOn) {
    rec().LevelSel = 1;
    Build();
    ampPair->Onkey(KEY_F2, 1);
    EXPECT_EQ(rec().LevelSel, 0);
    EXPECT_EQ(rec().AmpUnit, 1);
    EXPECT_EQ(rec().Load, 50);
    ampPair->Onkey(KEY_F2, 1);  // in amplitude mode only the unit cycles
    EXPECT_EQ(rec().LevelSel, 0);
    EXPECT_EQ(rec().AmpUnit, 2);
}

TEST_F(Pairs, TypedAmplitudeUnits) {
    Build();
    EXPECT_EQ(ampPair->SetValueAndUint(UINT_DBM, 0.0), RUN_OK);
    EXPECT_EQ(rec().Load, 50);
    EXPECT_EQ(rec().AmpUnit, 1);
    EXPECT_DOUBLE_EQ(Max(0), 20.0);  // the window is not rescaled here
    // Load is changed directly in the record between the two entries, so the second one proves
    // that typing a unit leaves the load alone instead of bringing back 50.
    rec().Load = 1000;
    EXPECT_EQ(ampPair->SetValueAndUint(UINT_VRMS, 0.5), RUN_OK);
    EXPECT_EQ(rec().Load, 1000);
    EXPECT_EQ(rec().AmpUnit, 2);
}

TEST_F(Pairs, FrequencyAndPeriodStayReciprocal) {
    Build();
    time->Onkey(KEY_F1, 1);
    EXPECT_EQ(rec().TimeSel, 1);
    EXPECT_DOUBLE_EQ(rec().Period, 0.001);
    EXPECT_EQ(time->SetValueAndUint(UINT_PERIOD, 0.002), RUN_OK);  // typed 2 ms
    EXPECT_DOUBLE_EQ(rec().Frequency, 500.0);
    // DoubleValue() answers in hertz even while the period is the shown member: 1 / 0.002 s = 500.
    EXPECT_DOUBLE_EQ(time->DoubleValue(), 500.0);
    time->Onkey(KEY_F1, 1);
    EXPECT_EQ(rec().TimeSel, 0);
    EXPECT_DOUBLE_EQ(rec().Frequency, 500.0);
}

TEST_F(Pairs, KnobOnTheShownMemberDerivesTheOther) {
    Build();
    freq->Onkey(KEY_OK, 1);  // editing on
    // The knob goes to the pair, which has to pass it to the frequency being edited and then work
    // out the period again as the reciprocal.
    time->Onkey(KEY_KNOB_UP, 1);
    EXPECT_GT(rec().Frequency, 1000.0);
    EXPECT_DOUBLE_EQ(rec().Period, 1 / rec().Frequency);
}

TEST_F(Pairs, FrequencySetters) {
    Build();
    struct Case {
        double value;
        RUN_INFO result;
        double freq, period;
    };
    // The rows share one record and run in order. An invalid value leaves 1000 Hz as it was, but
    // 4e8 reports out of range and still stores the 160 MHz maximum, so it comes last.
    const Case setValue[] = {
        {5e-7, RUN_INVALID, 1000, 0.001},
        {1000, RUN_OK, 1000, 0.001},
        {4e8, RUN_OUT_OF_RANGE, 160e6, 1 / 160e6},  // the frequency's own result
    };
    for (const Case& c : setValue) {
        EXPECT_EQ(time->SetValue(c.value), c.result) << c.value;
        EXPECT_DOUBLE_EQ(rec().Frequency, c.freq) << c.value;
        EXPECT_DOUBLE_EQ(rec().Period, c.period) << c.value;
    }
    EXPECT_EQ(time->SetValueAndUint(UINT_PERIOD, 0.004), RUN_OK);
    EXPECT_DOUBLE_EQ(rec().Frequency, 250.0);
    EXPECT_DOUBLE_EQ(rec().Period, 0.004);
    EXPECT_EQ(time->SetValueAndUint(UINT_FREQUENCY, 2000), RUN_OK);
    EXPECT_DOUBLE_EQ(rec().Period, 0.0005);
    // Zero has no reciprocal. Unlike 4e8 above, it is refused in either unit without moving the
    // frequency to a limit.
    for (UintType t : {UINT_FREQUENCY, UINT_PERIOD}) {
        EXPECT_EQ(time->SetValueAndUint(t, 0.0), RUN_OUT_OF_RANGE);
        EXPECT_DOUBLE_EQ(rec().Frequency, 2000.0);
    }
}

TEST_F(Pairs, NCycleBurstCapsTheFrequencyAt100MHzOnA200MHzModel) {
    // The order matters: the model file is written, SysParam is initialised again, and only then
    // are the items built with the 200 MHz limits.
    root->write("/dev/DDS200M", {});
    SysParam.Init();
    Build();
    auto window = [](CParam* p, double& lo, double& hi) { p->GetData()->Get(lo, hi); };
    double lo, hi;
    rec().WorkMode = WORK_BURST;
    rec().BurstType = BURST_NCYCLE;
    // 150 MHz is legal for this model but above the burst cap, so CheckRange() has to pull the
    // value down as well as narrow the window.
    rec().Frequency = 150e6;
    time->CheckRange();
    window(freq.get(), lo, hi);
    EXPECT_DOUBLE_EQ(lo, 0.002);
    EXPECT_DOUBLE_EQ(hi, 100e6);
    window(period.get(), lo, hi);
    // The period window is the frequency window inverted, with its ends swapped: 1 / 100e6 = 10 ns
    // and 1 / 0.002 = 500 s.
    EXPECT_DOUBLE_EQ(lo, 10e-9);
    EXPECT_DOUBLE_EQ(hi, 500.0);
    // The hidden period follows the clamped frequency.
    EXPECT_DOUBLE_EQ(rec().Frequency, 100e6);
    EXPECT_DOUBLE_EQ(rec().Period, 1e-8);

    rec().WorkMode = WORK_CONTINUOUS;
    time->CheckRange();
    window(freq.get(), lo, hi);
    EXPECT_DOUBLE_EQ(lo, 1e-6);
    EXPECT_DOUBLE_EQ(hi, 200e6);
    window(period.get(), lo, hi);
    EXPECT_DOUBLE_EQ(lo, 5e-9);
    EXPECT_DOUBLE_EQ(hi, 1e6);
}

TEST_F(Pairs, OtherBurstsAndTheHarmonicKeepTheirMaximum) {
    Build();
    double lo, hi;
    rec().WorkMode = WORK_BURST;
    rec().BurstType = BURST_GATED;
    time->CheckRange();
    freq->GetData()->Get(lo, hi);
    EXPECT_DOUBLE_EQ(hi, 160e6);

    // A maximum of 120 MHz, set by hand below the model's 160 MHz, shows that CheckRange() neither
    // raises it nor cuts it to 100 MHz for a harmonic.
    freq->GetData()->Set(1e-6, 120e6, -1.0, -1);
    rec().WorkMode = WORK_CONTINUOUS;
    rec().BaseWave = WAVE_HARMONIC;
    time->CheckRange();
    freq->GetData()->Get(lo, hi);
    EXPECT_DOUBLE_EQ(hi, 120e6);

    freq->GetData()->Set(1e-6, 50e6, -1.0, -1);  // below 100 MHz: stays on any wave
    rec().BaseWave = WAVE_SINE;
    time->CheckRange();
    freq->GetData()->Get(lo, hi);
    EXPECT_DOUBLE_EQ(hi, 50e6);
}

TEST_F(Pairs, MinOfEqualValuesIsTheSecond) {
    const double a = 0.0, b = -0.0;
    // 0.0 and -0.0 compare equal, so only the sign bit can tell which argument came back.
    EXPECT_TRUE(std::signbit(GlobalMethod::Min<double>(a, b)));
    EXPECT_EQ(GlobalMethod::Min<double>(2.0, 1.0), 1.0);
}

}  // namespace
