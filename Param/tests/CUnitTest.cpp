/*
 * Checks the conversions between Vpp, Vrms and dBm. Each wave has a Vrms/Vpp ratio, and dBm adds
 * the load to the calculation. The arbitrary wave has no fixed ratio: it uses half of a
 * per-channel rate that is set directly or measured from samples. That rate is static state, so
 * the fixture resets it around each test.
 */
#include "Param/items/CUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

class CUnitTest : public ::testing::Test {
protected:
    // Resetting both elements before and after keeps a measured rate from leaking into the next
    // test or another suite.
    void SetUp() override { CUnit::ArbVrmsRate[0] = CUnit::ArbVrmsRate[1] = 1.0; }
    void TearDown() override { SetUp(); }
};

TEST_F(CUnitTest, PartValues) {
    EXPECT_NEAR(CUnit::VppToVrms(CH1, WAVE_SINE, 1.0), 0.35355, 1e-5);
    // 0.35355 V squared over 50 ohms is 2.5 mW, and 10 * log10(2.5) is 3.9794 dBm.
    EXPECT_NEAR(CUnit::VppToDbm(CH1, WAVE_SINE, 1.0, 50), 3.9794, 1e-4);
    EXPECT_DOUBLE_EQ(CUnit::VppToVrms(CH1, WAVE_SQUARE, 1.0), 0.5);
    EXPECT_DOUBLE_EQ(CUnit::VppToVrms(CH1, WAVE_PULSE, 1.0), 0.5);
    EXPECT_NEAR(CUnit::VppToDbm(CH1, WAVE_PULSE, 1.0, 50), 6.9897, 1e-4);
    EXPECT_NEAR(CUnit::DbmToVrms(WAVE_SINE, 0.0, 50), 0.22361, 1e-5);
    EXPECT_NEAR(CUnit::DbmToVpp(CH1, WAVE_SINE, 0.0, 50), 0.63246, 1e-5);
}

TEST_F(CUnitTest, RatioTable) {
    const struct { BASE_WAVE_TYPE wave; double ratio; } cases[] = {
        {WAVE_SINE, 0.35355339059327373}, {WAVE_SQUARE, 0.5}, {WAVE_UNUSED, 0.2886751345948129},
        {WAVE_RAMP, 0.2886751345948129},  {WAVE_PULSE, 0.5}, {WAVE_NOISE, 0.2365919697485758},
        {WAVE_ARB, 0.5},  // nothing measured yet: 1.0 / 2
        {WAVE_HARMONIC, 0.35355339059327373}, {WAVE_DC, 1.0}, {BASE_WAVE_TYPE(42), 1.0},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(CUnit::VppToVrmsRatio(CH2, c.wave), c.ratio) << c.wave;
}

// Vpp -> Vrms -> dBm -> Vpp comes back for every base wave and both loads.
TEST_F(CUnitTest, RoundTripEveryWaveAndLoad) {
    // A rate other than 1.0 makes the arbitrary wave's round trip depend on the stored value: its
    // ratio is 0.305 here.
    CUnit::SetArbVrms(CH1, 0.61);
    for (int w = WAVE_SINE; w <= WAVE_DC; ++w) {
        for (double load : {50.0, 1000.0}) {
            const BASE_WAVE_TYPE wave = BASE_WAVE_TYPE(w);
            const double vpp = 2.345;
            const double vrms = CUnit::VppToVrms(CH1, wave, vpp);
            const double dbm = CUnit::VrmsToDbm(wave, vrms, load);
            EXPECT_NEAR(CUnit::VppToDbm(CH1, wave, vpp, load), dbm, 1e-12);
            EXPECT_NEAR(CUnit::DbmToVrms(wave, dbm, load), vrms, 1e-12);
            EXPECT_NEAR(CUnit::DbmToVpp(CH1, wave, dbm, load), vpp, 1e-12) << w << " " << load;
            EXPECT_NEAR(CUnit::VrmsToVpp(CH1, wave, vrms), vpp, 1e-12);
        }
    }
}

TEST_F(CUnitTest, ArbRatioPerChannel) {
    CUnit::SetArbVrms(CH1, 0.8);
    EXPECT_DOUBLE_EQ(CUnit::GetArbVrms(CH1), 0.8);
    EXPECT_DOUBLE_EQ(CUnit::GetArbVrms(CH2), 1.0);
    CUnit::SetArbVrms(CH_COUNTER, 0.3);  // every channel but CH1 shares element 1
    EXPECT_DOUBLE_EQ(CUnit::GetArbVrms(CH2), 0.3);
    EXPECT_DOUBLE_EQ(CUnit::VppToVrmsRatio(CH2, WAVE_ARB), 0.15);
}

TEST_F(CUnitTest, MeasuredRatio) {
    std::vector<short> sine(16384);
    // One whole sine period that peaks at the full scale has an RMS of 0.7071 of it. Halved, that
    // is 0.35355, the fixed sine ratio, so both waves must convert alike.
    for (int i = 0; i < 16384; ++i) sine[i] = short(std::sin(i * 6.283185307179586 / 16384) * 13652);
    CUnit::CalcVrmsRatioShort(CH1, sine.data(), 16384, 13652);
    EXPECT_NEAR(CUnit::GetArbVrms(CH1), 0.7071, 1e-4);
    EXPECT_NEAR(CUnit::VppToVrms(CH1, WAVE_ARB, 1.0), CUnit::VppToVrms(CH1, WAVE_SINE, 1.0), 1e-4);

    std::vector<short> zeros(16384, 0);
    CUnit::CalcVrmsRatioShort(CH2, zeros.data(), 16384, 13652);
    EXPECT_DOUBLE_EQ(CUnit::ArbVrmsRate[1], 0.0);  // stored as measured
    // Reading 0 as 1.0 matters because converting back to Vpp would otherwise divide by a zero
    // ratio.
    EXPECT_DOUBLE_EQ(CUnit::GetArbVrms(CH2), 1.0);  // but read as 1.0
}

// Nothing divides by zero: a count of 0, a full scale of 0 or a load of 0 or
// less gives finite numbers.
TEST_F(CUnitTest, DegenerateInputsStayFinite) {
    short s[2] = {100, -100};
    CUnit::SetArbVrms(CH1, 0.4);
    // Each of these three calls must leave the earlier 0.4 alone.
    CUnit::CalcVrmsRatioShort(CH1, s, 0, 13652);
    CUnit::CalcVrmsRatioShort(CH1, s, 2, 0);
    CUnit::CalcVrmsRatioShort(CH1, nullptr, 2, 13652);
    EXPECT_DOUBLE_EQ(CUnit::GetArbVrms(CH1), 0.4);
    // NaN is false in every ordered comparison, so a plain "load <= 0" test would let it through.
    // All three loads are treated as 1 ohm.
    for (double load : {0.0, -50.0, std::nan("")}) {
        EXPECT_TRUE(std::isfinite(CUnit::VppToDbm(CH1, WAVE_SINE, 1.0, load))) << load;
        EXPECT_TRUE(std::isfinite(CUnit::DbmToVpp(CH1, WAVE_SINE, 0.0, load))) << load;
        EXPECT_DOUBLE_EQ(CUnit::VppToDbm(CH1, WAVE_SINE, 1.0, load), CUnit::VppToDbm(CH1, WAVE_SINE, 1.0, 1.0));
    }
}

}  // namespace
