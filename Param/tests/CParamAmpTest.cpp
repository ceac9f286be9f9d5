// Amplitude item: Vpp, dBm and Vrms of one setting, unit cycling with the
// 50 ohm load, and the windows in every unit.
#include "AmpItemFixture.h"
#include "Param/items/CUnit.h"

namespace {

class AmpUnits : public AmpItemTest {};

TEST_F(AmpUnits, OnePressAtHighImpedanceSelectsDbmAt50OhmAndHalvesTheWindows) {
    rec().AmpVpp = 20.0;
    Build();
    // The result is dropped on purpose: a refresh still pending from Build must not satisfy the
    // check after the key press.
    SysParam.refreshBG();
    EXPECT_EQ(ampPair->Onkey(KEY_F2, 1), RUN_OK);  // the pair's soft key while it has the focus
    EXPECT_EQ(rec().AmpUnit, 1);
    EXPECT_EQ(rec().Load, 50);
    EXPECT_TRUE(SysParam.refreshBG());
    EXPECT_DOUBLE_EQ(Min(0), 0.001);
    EXPECT_DOUBLE_EQ(Max(0), 10.0);
    // On a sine, 10 Vpp is 3.536 Vrms, which gives 250 mW in 50 ohm, or 23.979 dBm. The minimum of
    // 0.001 Vpp gives -56.021 dBm in the same way.
    EXPECT_NEAR(Min(1), -56.021, 1e-9);
    EXPECT_NEAR(Max(1), 23.979, 1e-9);
    // 0.001 Vpp is about 0.00035 Vrms, which would round to zero at three decimals, so the
    // smallest step stands in.
    EXPECT_DOUBLE_EQ(Min(2), 0.001);
    EXPECT_DOUBLE_EQ(Max(2), 3.536);
    // Kept in Vpp, clamped to the new window, now held in dBm.
    EXPECT_NEAR(rec().AmpDbm, 23.979, 1e-9);
    EXPECT_NEAR(amp->DoubleValue(), 10.0, 1e-3);
}

TEST_F(AmpUnits, TheWindowFollowsTheDividerOfTheOldLoad) {
    struct Case {
        int load;
        double min, max;
    };
    // The windows start at 0.002 to 20 and scale by (load + 50) / (2 * load): 75 ohm gives 20 *
    // 125 / 150 = 16.667. A load of 1000 counts as open and gives exactly one half, not the 0.525
    // of the formula.
    const Case cases[] = {
        {75, 0.002, 16.667},  // (75 + 50) / 150
        {50, 0.002, 20.0},    // already 50 ohm: nothing moves
        {1000, 0.001, 10.0},
    };
    for (const Case& c : cases) {
        rec().Load = c.load;
        rec().AmpUnit = 0;
        Build();
        amp->enter(1);
        EXPECT_EQ(rec().Load, 50) << c.load;
        EXPECT_DOUBLE_EQ(Min(0), c.min) << c.load;
        EXPECT_DOUBLE_EQ(Max(0), c.max) << c.load;
    }
}

TEST_F(AmpUnits, ThreePressesReturnToVppWithoutTouchingTheLoadAgain) {
    Build();
    amp->enter(1);
    rec().Load = 75;  // a change after dBm was chosen stays
    amp->enter(1);
    EXPECT_EQ(rec().AmpUnit, 2);
    amp->enter(1);
    EXPECT_EQ(rec().AmpUnit, 0);
    EXPECT_EQ(rec().Load, 75);
    // The window is still the one halved by the first press; neither the load written directly nor
    // the later presses moved it.
    EXPECT_DOUBLE_EQ(Max(0), 10.0);
}

TEST_F(AmpUnits, EnterWithAUnitAlwaysMovesOn) {
    Build();
    // The argument does not choose the unit: asked for Vpp while in Vpp, the item still goes on to
    // dBm.
    EXPECT_EQ(amp->enter(UINT_VPP), 0);
    EXPECT_EQ(rec().AmpUnit, 1);
}

TEST_F(AmpUnits, SetUintShowsDbmAtThePresentLoad) {
    Build();
    EXPECT_EQ(amp->SetUint(UINT_DBM), RUN_OK);
    EXPECT_EQ(rec().AmpUnit, 1);
    // Unlike enter, SetUint leaves the load at 1000, so the Vpp window keeps its upper end of 20.
    EXPECT_EQ(rec().Load, 1000);
    EXPECT_DOUBLE_EQ(Max(0), 20.0);
    EXPECT_NEAR(rec().AmpDbm, CUnit::VppToDbm(CH1, WAVE_SINE, 1.0, 1000), 1e-12);
    EXPECT_NEAR(amp->DoubleValue(), 1.0, 1e-12);
}

TEST_F(AmpUnits, ValueInANamedUnit) {
    Build();
    EXPECT_EQ(amp->SetValueAndUint(UINT_VRMS, 1.0), RUN_OK);
    EXPECT_EQ(rec().AmpUnit, 2);
    EXPECT_DOUBLE_EQ(rec().AmpVrms, 1.0);
    EXPECT_NEAR(amp->DoubleValue(), 2.828427, 1e-6);

    // A unit that is no amplitude unit must change neither the selected unit nor the figure.
    EXPECT_EQ(amp->SetValueAndUint(UINT_NUMBER, 3.0), RUN_NOT_HANDLED);
    EXPECT_EQ(rec().AmpUnit, 2);
    EXPECT_DOUBLE_EQ(rec().AmpVrms, 1.0);

    EXPECT_EQ(amp->SetValueAndUint(UINT_VPP, 30.0), RUN_OUT_OF_RANGE);
    // The value is clamped to the window and stored, even though the call reports it as out of
    // range.
    EXPECT_EQ(rec().AmpVpp, 20.0);
}

TEST_F(AmpUnits, TheVrmsFigureStaysWhenTheWaveChanges) {
    Build();
    amp->SetValueAndUint(UINT_VRMS, 1.0);
    rec().BaseWave = WAVE_SQUARE;
    // The Vrms figure is the one held, so Vpp is derived anew: 2.828 times Vrms on a sine, but 2
    // times on a square.
    EXPECT_NEAR(amp->DoubleValue(), 2.0, 1e-12);
}

TEST_F(AmpUnits, APositiveMinimumNeverBecomesZeroInAnyUnit) {
    Build();
    amp->SetRang(0.002, 20.0);  // 0.000707 Vrms on a sine
    EXPECT_DOUBLE_EQ(Min(2), 0.001);
    rec().AmpVrms = 0.0;
    amp->CheckRange();
    EXPECT_DOUBLE_EQ(rec().AmpVrms, 0.001);
}

TEST_F(AmpUnits, GetRangGivesTheShownWindowInVpp) {
    Build();
    amp->SetRang(0.01, 5.0);
    amp->SetUint(UINT_DBM);
    double lo = 0, hi = 0;
    EXPECT_EQ(amp->GetRang(lo, hi), RUN_OK);
    EXPECT_NEAR(lo, 0.01, 1e-5);  // the dBm window is kept to 0.001 dBm
    // Rounding to 0.001 dBm shifts a voltage by at most about 0.006 percent, some 0.0003 V at 5
    // Vpp, hence the wider tolerance here.
    EXPECT_NEAR(hi, 5.0, 1e-3);
}

TEST_F(AmpUnits, AWindowChangeClampsAllThreeFigures) {
    rec().AmpVpp = 8.0;
    rec().AmpDbm = 19.0;
    rec().AmpVrms = 3.0;
    Build();
    amp->SetRang(0.002, 4.0);
    EXPECT_DOUBLE_EQ(rec().AmpVpp, 4.0);
    // 4 Vpp on a sine is 1.4142 Vrms, kept to three decimals. All three figures are clamped, not
    // just the one in the selected unit.
    EXPECT_DOUBLE_EQ(rec().AmpVrms, 1.414);
    EXPECT_NEAR(rec().AmpDbm, CUnit::VppToDbm(CH1, WAVE_SINE, 4.0, 1000), 1e-3);
}

}  // namespace
