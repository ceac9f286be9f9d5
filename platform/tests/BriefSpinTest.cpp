#include "platform/seams/BriefSpin.h"

#include <gtest/gtest.h>

namespace {

TEST(BriefSpinTest, EndsAfterItsRoundsWhenNothingComes) {
    int asked = 0;
    EXPECT_FALSE(BriefSpin::Until([&] { return ++asked < 0; }, 100));
    // Never more than its rounds (and the last look), on any clock.
    EXPECT_LE(asked, 101);
    EXPECT_GE(asked, 1);
}

}  // namespace
