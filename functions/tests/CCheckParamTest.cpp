// The range rules on the items of one analog channel: amplitude, offset and
// level windows by frequency, load and amplitude limit; duty, width and edges
// by the model's limits.
#include "functions/CCheckParam.h"

#include "Param/data/CData.h"
#include "Param/items/CParamAmp.h"
#include "Param/items/CParamDouble.h"
#include "Param/texts/TextSlots.h"
#include "core/cal/CChCharacter.h"
#include "core/state/CSysParam.h"
#include "core/record/ChRecord.h"
#include "testsupport/TempRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Checks the CCheckParam rules directly on parameter items, without a panel or a simulated board.
// The items work on fields of the CH1 record, except the frequency, which works on the fixture's
// f; a test writes those values, calls one or more rules, and reads back both the clamped values
// and the ranges left in the items. SysParam.Init must run before Build, since Build takes its
// limits from Bandwidth. HWinfo is global, so it is saved, zeroed and restored around each test.
class Rules : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = HWinfo;
        std::memset(&HWinfo, 0, sizeof HWinfo);
        HWinfoParam& r = rec();
        r.Load = 1000;
        r.BaseWave = WAVE_SINE;
        r.AmpVpp = 1.0;
        r.HighLevel = 0.5;
        r.LowLevel = -0.5;
        r.Duty = 50;
        SysParam.Init();  // the channel models; no model node: the fallback limits
        Build();
    }
    void TearDown() override { HWinfo = saved_; }

    // The items as the basic-wave groups build them, F on its own double.
    void Build() {
        HWinfoParam& r = rec();
        F = std::make_unique<CParamDouble>(CH1, MenuText(24), f, UINT_FREQUENCY, 12, 1e-6, Bandwidth.MaxSineFre, 1e-6);
        A = std::make_unique<CParamAmp>(CH1, r.AmpUnit);
        O = Volt(r.Offset);
        H = Volt(r.HighLevel);
        L = Volt(r.LowLevel);
        // Half a period at the highest square frequency is the narrowest pulse. The widest is 1e6
        // - w0: the longest period, 1 / 1e-6 Hz = 1e6 s, less the narrowest low part.
        const double w0 = 1 / (2 * Bandwidth.MaxSquareFre);
        D = std::make_unique<CParamDouble>(CH1, MenuText(88), r.Duty, UINT_RATIO, 6, 0.001, 99.999, 0.001);
        W = std::make_unique<CParamDouble>(CH1, MenuText(89), r.PulseWidth, UINT_PERIOD, 12, w0, 1e6 - w0, 1e-10);
        R = Edge(r.RiseTime);
        Fl = Edge(r.FallTime);
    }
    static std::unique_ptr<CParamDouble> Volt(double& field) {
        return std::make_unique<CParamDouble>(CH1, MenuText(82), field, UINT_VOLTAGE, 5, -20.0, 20.0, 0.001);
    }
    static std::unique_ptr<CParamDouble> Edge(double& field) {
        return std::make_unique<CParamDouble>(CH1, MenuText(85), field, UINT_PERIOD, 12, Bandwidth.MinEdgeTime,
                                              Bandwidth.MaxEdgeTime, 1e-10);
    }
    static HWinfoParam& rec() { return ChRecord(CH1); }
    // Only switches the limit on; loops that mix limited and unlimited cases clear AmpLimitOn
    // themselves before each case.
    void Limit(double low, double high) {
        rec().AmpLimitOn = 1;
        rec().AmpLimitLow = low;
        rec().AmpLimitHigh = high;
    }
    static void Range(CParam* item, double& lo, double& hi) { item->GetData()->Get(lo, hi); }
    void AmpRange(double& lo, double& hi) { A->GetRang(lo, hi); }

    HWinfoRecord saved_;
    TempRoot root_;
    double f = 1000;
    std::unique_ptr<CParamDouble> F, O, H, L, D, W, R, Fl;
    std::unique_ptr<CParamAmp> A;
};

TEST_F(Rules, LoadGainOfAnalogChannelsOnly) {
    // 50 / (50 + 50) = 0.5. A load of 1000 counts as open, so its gain is 1 and not 1000 / 1050.
    rec().Load = 50;
    EXPECT_DOUBLE_EQ(CCheckParam::LoadGain(CH1), 0.5);
    rec().Load = 1000;
    EXPECT_DOUBLE_EQ(CCheckParam::LoadGain(CH1), 1.0);
    EXPECT_DOUBLE_EQ(CCheckParam::LoadGain(CH_COUNTER), 1.0);
    EXPECT_DOUBLE_EQ(CCheckParam::ABS(-2.5), 2.5);
}

// CheckAmp: the amplitude window at F, then the offset window the amplitude leaves.
TEST_F(Rules, AmplitudeAndOffsetWindows) {
    struct Case {
        const char* what;
        double freq;
        int load;
        bool limit;
        double amp, offset;
        double ampMin, ampMax, offMin, offMax, offset2;
    };
    // The offset window is what the peak leaves beside half the amplitude: 10 - 0.5 = 9.5 open, 5
    // - 0.5 = 4.5 at 50 ohm, 2.5 - 0.5 = 2 at 100 MHz. With the band -1..3 V it is the band moved
    // in by half the amplitude, -0.5..2.5, and the amplitude is capped at the band's width of 4.
    const Case cases[] = {
        {"open circuit", 1e3, 1000, false, 1.0, 0.0, 0.002, 20, -9.5, 9.5, 0.0},
        {"50 ohm: half the peak", 1e3, 50, false, 1.0, 0.0, 0.001, 10, -4.5, 4.5, 0.0},
        {"band -1..3 V", 1e3, 1000, true, 1.0, 2.8, 0.002, 4, -0.5, 2.5, 2.5},
        {"20 Vpp leaves no room", 1e3, 1000, false, 20.0, 1.0, 0.002, 20, 0, 0, 0.0},
        {"above 20 Vpp is clamped", 1e3, 1000, false, 25.0, -1.0, 0.002, 20, 0, 0, 0.0},
        {"100 MHz: 2.5 V peak", 1e8, 1000, false, 1.0, -3.0, 0.002, 5, -2.0, 2.0, -2.0},
    };
    for (const Case& c : cases) {
        rec().Load = c.load;
        rec().AmpLimitOn = 0;
        if (c.limit) Limit(-1, 3);
        // The frequency item works on f itself, so a new frequency needs no new item.
        f = c.freq;
        rec().AmpVpp = c.amp;
        rec().Offset = c.offset;
        CCheckParam::CheckAmp(F.get(), A.get(), O.get());
        double lo, hi;
        AmpRange(lo, hi);
        EXPECT_DOUBLE_EQ(lo, c.ampMin) << c.what;
        EXPECT_DOUBLE_EQ(hi, c.ampMax) << c.what;
        Range(O.get(), lo, hi);
        EXPECT_DOUBLE_EQ(lo, c.offMin) << c.what;
        EXPECT_DOUBLE_EQ(hi, c.offMax) << c.what;
        EXPECT_DOUBLE_EQ(rec().Offset, c.offset2) << c.what;
        // Matters for the 25 Vpp case: the amplitude has to come down to 20 before the offset
        // window is worked out, or the room left for the offset would be negative.
        EXPECT_LE(rec().AmpVpp, c.ampMax) << c.what;
    }
}

TEST_F(Rules, TheLimitBandCentresTheOffsetAndCapsTheLevels) {
    Limit(-1, 3);
    double low, high;
    // This is half the band's width, (3 - -1) / 2 = 2. GetLimitOffset returns the band's middle,
    // (3 + -1) / 2 = 1, and for 1 Vpp the bounds moved in by 0.5 V at each end.
    EXPECT_DOUBLE_EQ(CCheckParam::GetLimitAmp(F.get()), 2.0);
    EXPECT_DOUBLE_EQ(CCheckParam::GetLimitOffset(F.get(), 1.0, low, high), 1.0);
    EXPECT_DOUBLE_EQ(low, -0.5);
    EXPECT_DOUBLE_EQ(high, 2.5);
    CCheckParam::GetLimitHighLow(F.get(), low, high);
    EXPECT_DOUBLE_EQ(low, -1.0);
    EXPECT_DOUBLE_EQ(high, 3.0);

    rec().Offset = 2.8;  // pulled to 2.5: High then lies on the band's top
    CCheckParam::CheckAmp(F.get(), A.get(), O.get());
    // Has to follow CheckAmp, because it works from the clamped offset: 2.5 plus and minus 0.5
    // gives 3 and 2, while the raw 2.8 would put High at 3.3, outside the band.
    CCheckParam::CheckHighLow(F.get(), A.get(), O.get(), H.get(), L.get());
    EXPECT_DOUBLE_EQ(rec().HighLevel, 3.0);
    EXPECT_DOUBLE_EQ(rec().LowLevel, 2.0);
}

TEST_F(Rules, CheckOffsetKeepsTheOffsetAndNarrowsTheAmplitude) {
    rec().AmpVpp = 10;
    rec().Offset = 6;
    // The priority is the opposite of CheckAmp's: the offset is the value being edited, and the
    // amplitude gives way.
    CCheckParam::CheckOffset(F.get(), A.get(), O.get());
    EXPECT_DOUBLE_EQ(rec().Offset, 6.0);
    EXPECT_DOUBLE_EQ(rec().AmpVpp, 8.0);  // 2 x (10 - 6)
    double lo, hi;
    Range(O.get(), lo, hi);
    // The offset may go as far as the smallest amplitude allows: 10 - 0.002 / 2 = 9.999.
    EXPECT_DOUBLE_EQ(lo, -9.999);
    EXPECT_DOUBLE_EQ(hi, 9.999);

    rec().Offset = 12;  // beyond the window: the amplitude keeps its floor
    CCheckParam::CheckOffset(F.get(), A.get(), O.get());
    EXPECT_DOUBLE_EQ(rec().Offset, 9.999);
    EXPECT_DOUBLE_EQ(rec().AmpVpp, 0.002);
}

TEST_F(Rules, TheDcOffsetStaysWithinThePeakAtZeroHertz) {
    for (int load : {1000, 50}) {
        rec().Load = load;
        const double p0 = load == 1000 ? 10 : 5;
        for (double o : {-30.0, 30.0, 1.0}) {
            rec().Offset = o;
            // Null frequency and amplitude items are the DC case. No room is kept for a waveform,
            // so the window is the full peak, 10 V open and 5 V at 50 ohm.
            CCheckParam::CheckOffset(nullptr, nullptr, O.get());
            EXPECT_DOUBLE_EQ(rec().Offset, std::max(-p0, std::min(p0, o))) << load << " " << o;
        }
    }
}

TEST_F(Rules, RaisingHighKeepsLowWhereItCan) {
    rec().LowLevel = -1;
    rec().HighLevel = 4;
    // Both levels fit their windows and lie more than the 2 mV minimum apart, so neither moves.
    CCheckParam::CheckHigh(F.get(), H.get(), L.get());
    EXPECT_DOUBLE_EQ(rec().HighLevel, 4.0);
    EXPECT_DOUBLE_EQ(rec().LowLevel, -1.0);
    rec().HighLevel = -1.5;  // below Low: Low moves m under it
    CCheckParam::CheckHigh(F.get(), H.get(), L.get());
    EXPECT_DOUBLE_EQ(rec().HighLevel, -1.5);
    EXPECT_DOUBLE_EQ(rec().LowLevel, -1.502);
}

TEST_F(Rules, RaisingLowAboveHighLiftsHigh) {
    rec().HighLevel = 2;
    rec().LowLevel = 2.5;
    // The mirror of CheckHigh: Low is the value being edited, so 2.5 stays and High is lifted to
    // 2.5 + 0.002.
    CCheckParam::CheckLow(F.get(), H.get(), L.get());
    EXPECT_DOUBLE_EQ(rec().LowLevel, 2.5);
    EXPECT_DOUBLE_EQ(rec().HighLevel, 2.502);
    rec().Load = 50;  // m follows the load: 1 mV
    rec().LowLevel = 3;
    CCheckParam::CheckLow(F.get(), H.get(), L.get());
    EXPECT_DOUBLE_EQ(rec().HighLevel, 3.001);
}

TEST_F(Rules, LevelsGiveAmplitudeAndOffset) {
    rec().HighLevel = 3;
    rec().LowLevel = -1;
    // The amplitude is the difference, 3 - -1 = 4, and the offset the mean, (3 + -1) / 2 = 1. The
    // way back below gives -3 plus and minus 2 / 2.
    CCheckParam::CheckAmpOffset(F.get(), A.get(), O.get(), H.get(), L.get());
    EXPECT_DOUBLE_EQ(rec().AmpVpp, 4.0);
    EXPECT_DOUBLE_EQ(rec().Offset, 1.0);
    // And back: the levels of an amplitude and an offset.
    rec().AmpVpp = 2;
    rec().Offset = -3;
    CCheckParam::CheckHighLow(F.get(), A.get(), O.get(), H.get(), L.get());
    EXPECT_DOUBLE_EQ(rec().HighLevel, -2.0);
    EXPECT_DOUBLE_EQ(rec().LowLevel, -4.0);
}

// The level windows are twice the peak (the band while the limit is on); the
// amplitude and offset that follow from the levels are clamped into what the
// stage makes: a / 2 + |o - c| never exceeds the peak (to the millivolt the
// windows are kept in), c the centre of the band.
TEST_F(Rules, LevelBoundsAreTwiceThePeakAndTheOutputStaysInside) {
    struct Case {
        const char* what;
        double freq;
        int load;
        bool limit;
        double highMin, highMax, lowMin, lowMax, peak, centre;
    };
    // High's floor and Low's ceiling stop one minimum amplitude short of the opposite bound, 2 mV
    // open and 1 mV at 50 ohm. In the band that gives -1 + 0.002 = -0.998 and 3 - 0.002 = 2.998.
    const Case cases[] = {
        {"1 kHz open", 1e3, 1000, false, -19.998, 20, -20, 19.998, 10, 0},
        {"1 kHz 50 ohm", 1e3, 50, false, -9.999, 10, -10, 9.999, 5, 0},
        {"100 MHz open", 1e8, 1000, false, -4.998, 5, -5, 4.998, 2.5, 0},
        {"band -1..3 V", 1e3, 1000, true, -0.998, 3, -1, 2.998, 2, 1},
    };
    for (const Case& c : cases) {
        rec().Load = c.load;
        rec().AmpLimitOn = 0;
        if (c.limit) Limit(-1, 3);
        f = c.freq;
        // Chosen so that the levels are legal but the output is not. At 1 kHz open High is clamped
        // to 20, and with Low at -0.05 the raw result would be 20.05 Vpp at 9.975 V: 10.025 +
        // 9.975 = 20, twice the 10 V peak.
        rec().HighLevel = 30;
        rec().LowLevel = -0.05;
        CCheckParam::CheckHigh(F.get(), H.get(), L.get());
        double lo, hi;
        Range(H.get(), lo, hi);
        EXPECT_DOUBLE_EQ(lo, c.highMin) << c.what;
        EXPECT_DOUBLE_EQ(hi, c.highMax) << c.what;
        Range(L.get(), lo, hi);
        EXPECT_DOUBLE_EQ(lo, c.lowMin) << c.what;
        EXPECT_DOUBLE_EQ(hi, c.lowMax) << c.what;
        EXPECT_DOUBLE_EQ(rec().HighLevel, c.highMax) << c.what;

        CCheckParam::CheckAmpOffset(F.get(), A.get(), O.get(), H.get(), L.get());
        // Amplitude and offset are limited, but the limited pair must not be written back into the
        // levels the operator set.
        EXPECT_DOUBLE_EQ(rec().HighLevel, c.highMax) << c.what << ": the levels stay";
        EXPECT_LE(rec().AmpVpp / 2 + std::abs(rec().Offset - c.centre), c.peak + 0.0005 + 1e-9) << c.what;
        // Meeting the bound by falling to the amplitude floor does not count; more than the
        // minimum signal has to be left.
        EXPECT_GT(rec().AmpVpp, 0.002) << c.what;
    }
}

TEST_F(Rules, AtTheSquareMaximumTheDutyIsHeldAtHalf) {
    f = Bandwidth.MaxSquareFre;
    for (int shown : {0, 1}) {
        rec().PulseKeep = shown;
        rec().Duty = 20;
        rec().PulseWidth = 1e-3;
        // Here half a period equals the narrowest pulse, so the high and the low part both sit at
        // their minimum and 50 % is the one duty left, whichever of the two values is being kept.
        CCheckParam::CheckDuty(F.get(), D.get(), W.get());
        EXPECT_NEAR(rec().Duty, 50.0, 1e-9) << shown;
        EXPECT_NEAR(rec().PulseWidth, 0.5 / f, 1e-15) << shown;
    }
}

TEST_F(Rules, TheShownOfDutyAndWidthKeepsItsValue) {
    // PulseKeep 0 keeps the duty and derives the width: 25 % of 1 ms is 0.25 ms. PulseKeep 1,
    // further down, keeps the width and derives the duty: 0.1 ms of 1 ms is 10 %.
    rec().PulseKeep = 0;
    rec().Duty = 25;
    CCheckParam::CheckDuty(F.get(), D.get(), W.get());
    EXPECT_DOUBLE_EQ(rec().Duty, 25.0);
    EXPECT_NEAR(rec().PulseWidth, 2.5e-4, 1e-15);

    rec().PulseKeep = 1;
    rec().PulseWidth = 1e-4;
    CCheckParam::CheckDuty(F.get(), D.get(), W.get());
    EXPECT_NEAR(rec().PulseWidth, 1e-4, 1e-15);
    EXPECT_NEAR(rec().Duty, 10.0, 1e-9);
}

TEST_F(Rules, AtOneKilohertzTheShownDutyRangeIsRoundedToThousandths) {
    // The 80 MHz model: the narrowest pulse, 1 / 60 MHz, is 0.0016667 % of 1 ms.
    root_.write("/dev/DDS80M", {});
    // Init picks up the model from the node just written. Build has to follow, because the items
    // made in SetUp still hold the limits of the fallback model.
    SysParam.Init();
    Build();
    rec().PulseKeep = 0;
    CCheckParam::CheckDuty(F.get(), D.get(), W.get());
    double lo, hi;
    Range(D.get(), lo, hi);
    // 0.0016667 rounds to 0.002, and the upper bound 99.9983333 to 99.998, matching the duty
    // item's step of 0.001.
    EXPECT_DOUBLE_EQ(lo, 0.002);
    EXPECT_DOUBLE_EQ(hi, 99.998);
    rec().PulseKeep = 1;
    CCheckParam::CheckDuty(F.get(), D.get(), W.get());
    Range(D.get(), lo, hi);
    EXPECT_DOUBLE_EQ(lo, 0.002) << "the holder keeps thousandths";
    Range(W.get(), lo, hi);
    EXPECT_NEAR(lo, 1 / 60e6, 1e-10);
}

TEST_F(Rules, EdgesTakeAtMostFourFifthsOfTheShorterPart) {
    // k + m is the narrowest pulse, so each expected maximum is 0.8 of what the shorter part has
    // beyond that pulse, plus the minimum edge m. At 1 kHz the shorter part is 0.1 ms for 10 % and
    // 90 % duty alike.
    const double m = Bandwidth.MinEdgeTime, k = 1 / (2 * Bandwidth.MaxSquareFre) - m;
    struct Case {
        double freq, duty;
        double emax;
    };
    // At 0.01 Hz half a period is 50 s, so the 10 s edge maximum takes over. The four fifths apply
    // to it as well, which gives about 8 s and not 10.
    const Case cases[] = {
        {1e3, 50, (5e-4 - k - m) * 0.8 + m},
        {1e3, 10, (1e-4 - k - m) * 0.8 + m},   // the high part is shorter
        {1e3, 90, (1e-4 - k - m) * 0.8 + m},   // the low part is shorter
        {0.01, 50, (10 - m) * 0.8 + m},        // the maximum edge time
    };
    for (const Case& c : cases) {
        f = c.freq;
        rec().Duty = c.duty;
        // One edge starts far above its window and the other below it, so a single call shows the
        // clamping at both ends.
        rec().RiseTime = 100;
        rec().FallTime = 0;
        CCheckParam::CheckRiseFall(F.get(), D.get(), R.get(), Fl.get());
        double lo, hi;
        Range(R.get(), lo, hi);
        EXPECT_NEAR(hi, c.emax, 1e-10) << c.freq << " " << c.duty;
        EXPECT_NEAR(rec().RiseTime, c.emax, 1e-10) << c.freq << " " << c.duty;
        EXPECT_NEAR(rec().FallTime, m, 1e-10) << c.freq << " " << c.duty;
    }
}

TEST_F(Rules, AbsentItemsChangeNothing) {
    // Values outside the windows seen in the other tests: a rule that ran even partway would alter
    // them. A missing item has to end the call with 0 before anything is written.
    rec().AmpVpp = 50;
    rec().Offset = 50;
    rec().Duty = 0;
    EXPECT_EQ(CCheckParam::CheckAmp(F.get(), nullptr, O.get()), 0);
    EXPECT_EQ(CCheckParam::CheckHighLow(F.get(), A.get(), O.get(), nullptr, L.get()), 0);
    EXPECT_EQ(CCheckParam::CheckDuty(F.get(), D.get(), nullptr), 0);
    EXPECT_EQ(CCheckParam::CheckRiseFall(F.get(), D.get(), nullptr, Fl.get()), 0);
    EXPECT_DOUBLE_EQ(rec().AmpVpp, 50.0);
    EXPECT_DOUBLE_EQ(rec().Offset, 50.0);
    EXPECT_DOUBLE_EQ(rec().Duty, 0.0);
}

}  // namespace
