/*
 * Checks which harmonics of a channel are switched on and the largest amplitude among them,
 * working on CH2 of the global record, which is saved before each test and restored after it. Bit
 * 14 of the mask stands for harmonic 2 and bit 0 for harmonic 16.
 */
#include "core/synth/HarmonicMask.h"

#include "core/record/ChRecord.h"

#include <climits>
#include <gtest/gtest.h>

namespace {

class HarmonicMaskTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = HWinfo;
        HWinfoParam& r = ChRecord(CH2);
        r.AmpVpp = 0.1;
        // Entry j belongs to harmonic j + 2 and the values fall, so the lowest enabled harmonic
        // decides the maximum.
        for (int j = 0; j < kHWinfoHarmonics; ++j) r.HarmAmp[j] = 1.0 / (j + 2);
    }
    void TearDown() override { HWinfo = saved_; }
    HWinfoRecord saved_;
};

TEST_F(HarmonicMaskTest, MaskByTypeAndOrder) {
    // Order 3 leaves harmonics 2 and 3 (0x6000), which cuts the user mask 0x4001 to 0x4000. Type 7
    // acts like the user type 3.
    const struct { int type, order, user; unsigned short mask; } cases[] = {
        {0, 16, 0, 0x2AAA},      // odd positions: harmonics 3, 5, ... 15
        {1, 16, 0, 0x5555},      // even positions: harmonics 2, 4, ... 16
        {2, 16, 0, 0x7FFF},      {2, 4, 0, 0x7000},   {0, 4, 0, 0x2000},
        {1, 2, 0, 0x4000},       {2, 1, 0, 0},        {3, 16, 0xFFFF, 0x7FFF},
        {3, 3, 0x4001, 0x4000},  {7, 16, 0x0101, 0x0101},
        {0, 6, 0, 0x2800},       {1, 6, 0, 0x5400},   {3, 6, 0x7FFF, 0x7C00},  // harmonics 3, 5; 2, 4, 6; user cut at 6
        {2, 40, 0, 0x7FFF},      {2, -3, 0, 0},       // orders outside 1-16 stay in the table
        {2, INT_MIN, 0, 0},      {2, INT_MAX, 0, 0x7FFF}, {3, 16, INT_MIN, 0},  // clamped before any arithmetic
    };
    for (const auto& c : cases) {
        HWinfoParam& r = ChRecord(CH2);
        r.HarmType = c.type;
        r.HarmOrder = c.order;
        r.HarmUserMask = c.user;
        EXPECT_EQ(GetHarmonicOnOffMask(CH2), c.mask) << c.type << " " << c.order << " " << c.user;
    }
}

TEST_F(HarmonicMaskTest, MaxVppOverEnabledHarmonics) {
    HWinfoParam& r = ChRecord(CH2);
    r.HarmType = 1;
    r.HarmOrder = 16;
    EXPECT_DOUBLE_EQ(GetHarmonicMaxVpp(CH2), 0.5);  // harmonic 2
    r.HarmType = 0;
    EXPECT_DOUBLE_EQ(GetHarmonicMaxVpp(CH2), 1.0 / 3);
    // AmpVpp takes part in the maximum too, and here exceeds each harmonic.
    r.AmpVpp = 2.0;
    EXPECT_DOUBLE_EQ(GetHarmonicMaxVpp(CH2), 2.0);
    r.AmpVpp = 0.1;
    r.HarmType = 3;
    r.HarmUserMask = 0x1;  // harmonic 16 only
    r.HarmAmp[14] = 3.0;
    EXPECT_DOUBLE_EQ(GetHarmonicMaxVpp(CH2), 3.0);
    r.HarmOrder = 15;  // harmonic 16 no longer output
    EXPECT_DOUBLE_EQ(GetHarmonicMaxVpp(CH2), 0.1);
}

}  // namespace
