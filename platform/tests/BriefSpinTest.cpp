#include "platform/seams/BriefSpin.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// An affinity mask of the given CPUs; none and readable false: the mask
// cannot be read.
BriefSpin::AffinitySource Mask(std::vector<int> cpus, bool readable = true) {
    return [cpus, readable](cpu_set_t* set) {
        CPU_ZERO(set);
        for (int c : cpus) CPU_SET(c, set);
        return readable;
    };
}

bool Awake() { return true; }

class BriefSpinTest : public ::testing::Test {
protected:
    void TearDown() override { BriefSpin::SetAffinitySource(nullptr); }
};

TEST_F(BriefSpinTest, SpinsOnlyWhereTheProcessMayUseMoreThanOneCpu) {
    const struct {
        const char* name;
        BriefSpin::AffinitySource mask;
        bool spins;
    } cases[] = {
        {"one CPU of many online", Mask({3}), false},
        {"CPU 0 alone", Mask({0}), false},
        {"two CPUs", Mask({0, 1}), true},
        {"two apart", Mask({2, 7}), true},
        {"eight", Mask({0, 1, 2, 3, 4, 5, 6, 7}), true},
        {"unreadable mask", Mask({0, 1}, false), false},
    };
    for (const auto& c : cases) {
        BriefSpin::SetAffinitySource(c.mask);
        EXPECT_EQ(BriefSpin::Worthwhile(), c.spins) << c.name;
        int asked = 0;
                EXPECT_FALSE(BriefSpin::Until([&] { return ++asked < 0; }, Awake, 1000 * 1000)) << c.name;
        // Without a spin the hand-off is looked at once, then the caller
        // waits in the kernel.
        if (c.spins) EXPECT_GT(asked, 1) << c.name;
        else EXPECT_EQ(asked, 1) << c.name;
    }
}

TEST_F(BriefSpinTest, AHandOffThatComesEndsTheSpinAtOnce) {
    BriefSpin::SetAffinitySource(Mask({0, 1}));
    int asked = 0;
        EXPECT_TRUE(BriefSpin::Until([&] { return ++asked == 5; }, Awake, int64_t(60) * 1000 * 1000 * 1000));
    EXPECT_EQ(asked, 5);
    // Already there: true on one CPU too.
    BriefSpin::SetAffinitySource(Mask({0}));
    EXPECT_TRUE(BriefSpin::Until([] { return true; }, Awake));
}

// The spin is bounded by time: however many rounds a CPU makes, it ends.
TEST_F(BriefSpinTest, ASpinEndsAfterItsTime) {
    BriefSpin::SetAffinitySource(Mask({0, 1}));
    const int64_t start = BriefSpin::NowNs();
        EXPECT_FALSE(BriefSpin::Until([] { return false; }, Awake, 2 * 1000 * 1000));
    EXPECT_GE(BriefSpin::NowNs() - start, 2 * 1000 * 1000);
}

// Once the other side sleeps, nothing comes within a spin: the wait goes to
// the kernel at once.
TEST_F(BriefSpinTest, ASpinEndsWhenTheOtherSideSleeps) {
    BriefSpin::SetAffinitySource(Mask({0, 1}));
    int looked = 0;
    EXPECT_FALSE(BriefSpin::Until([] { return false; }, [&] { return ++looked < 3; },
                                  int64_t(60) * 1000 * 1000 * 1000));
    EXPECT_EQ(looked, 3);
}

}  // namespace
