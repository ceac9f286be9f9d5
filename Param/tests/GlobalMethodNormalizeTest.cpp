// The block-wise normalisation against the plain loops it replaced: every
// 16-bit input, over ranges that take each branch and each clamp.
#include "Param/menu/GlobalMethod.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// The loops as they were, element by element.
void PlainSNormalize(short* dst, const short* src, int count, short lo, short hi, short srcMin, short srcMax) {
    // Both midpoints are taken in double and truncated toward zero, so -32768 and 32767 give -0.5
    // and then 0, and -1 and 0 give 0 as well.
    const short dstMid = short((double(hi) + double(lo)) / 2);
    const short srcMid = short((double(srcMax) + double(srcMin)) / 2);
    // A flat source has no width to divide by, so each element gets the middle of the target: 0 to
    // 122 gives 61.
    if (srcMax == srcMin) {
        for (int i = 0; i < count; ++i) dst[i] = dstMid;
        return;
    }
    const short bottom = lo < hi ? lo : hi, top = lo < hi ? hi : lo;
    const int dm = int(dstMid), sm = int(srcMid);
    // Midpoints within one of zero count as centred, and then one integer ratio is enough. The
    // test on srcMax keeps the division defined: a source of -2 to 0 has its middle at -1 but goes
    // on to the general form.
    if (dm >= -1 && dm <= 1 && sm >= -1 && sm <= 1 && srcMax != 0) {
        for (int i = 0; i < count; ++i) {
            // The product is at most 32768 * 32768, or 2^30, so it fits an int. With srcMax 1 and
            // hi 8191, an input of -3 gives -24573, which the clamp lifts to -8191.
            const int v = int(src[i]) * int(hi) / int(srcMax);
            dst[i] = v < bottom ? bottom : v > top ? top : short(v);
        }
        return;
    }
    const float k = float((double(hi) - double(lo)) / (double(srcMax) - double(srcMin)));
    for (int i = 0; i < count; ++i) {
        const float f = (src[i] - srcMid) * k;
        // The float is limited before the cast, because converting one outside the int range is
        // undefined. For a source of 5 to 6 onto the full range, k is 65535 and an input of -32768
        // gives about -2147778555. The limit of 65536 is wide enough that adding dstMid still
        // lands outside the short range, so the final clamp decides the result.
        const int v = (f >= 65536.0f ? 65536 : f <= -65536.0f ? -65536 : int(f)) + dstMid;
        dst[i] = v < bottom ? bottom : v > top ? top : short(v);
    }
}

std::vector<short> EveryShort() {
    std::vector<short> v;
    // The counter is an int because a short could not pass 32767 to end the loop.
    for (int s = -32768; s <= 32767; ++s) v.push_back(short(s));
    return v;
}

TEST(GlobalMethodNormalize, BlocksGiveWhatThePlainLoopsGave) {
    const struct {
        short lo, hi, srcMin, srcMax;
        const char* why;
    } cases[] = {
        {-13652, 13652, -32768, 32767, "zero-centred, a 16-bit file's range"},
        {-8191, 8191, -13652, 13652, "zero-centred, the modulating table"},
        {-61, 61, -13652, 13651, "zero-centred, integer quotient"},
        {-32768, 32767, -32768, 32767, "zero-centred, the largest products"},
        {-32768, 32767, 0, 1, "zero-centred, a divisor of 1"},
        {-13652, 13652, -2, -1, "zero-centred, a negative divisor"},
        {13652, -13652, -100, 100, "zero-centred, lo above hi"},
        {0, 122, -100, 100, "general form"},
        {-8191, 8191, -2, 0, "general form, top 0"},
        {0, 90, 0, 128, "general form, from zero"},
        {0, 122, -1, 0, "general form, truncated middle"},
        {-13652, 13652, 100, 30000, "general form, off-centre source"},
        {-32768, 32767, 5, 6, "general form, the product clamped"},
        {122, 0, -100, 100, "general form, lo above hi"},
        {-8191, 8191, -3, 1, "zero-centred, kept in range"},
        {0, 122, 7, 7, "flat"},
    };
    const std::vector<short> in = EveryShort();
    for (const auto& c : cases) {
        std::vector<short> plain(in.size()), blocks(in.size());
        PlainSNormalize(plain.data(), in.data(), int(in.size()), c.lo, c.hi, c.srcMin, c.srcMax);
        GlobalMethod::SNormalize<short>(blocks.data(), in.data(), int(in.size()), c.lo, c.hi, c.srcMin, c.srcMax);
        EXPECT_EQ(blocks, plain) << c.why;
        // In place, with a tail shorter than a block.
        std::vector<short> inPlace(in.begin(), in.begin() + 37);
        GlobalMethod::SNormalize<short>(inPlace.data(), inPlace.data(), 37, c.lo, c.hi, c.srcMin, c.srcMax);
        EXPECT_EQ(inPlace, std::vector<short>(plain.begin(), plain.begin() + 37)) << c.why << ", in place";
    }
}

TEST(GlobalMethodNormalize, OnePassFindsTheRangeMinAndMaxFind) {
    // A fixed seed repeats the same inputs on each run with the same library.
    std::srand(29);
    for (int count : {1, 2, 15, 16, 17, 31, 64, 1000, 16384}) {
        std::vector<short> v(static_cast<size_t>(count));
        for (short& s : v) s = short(std::rand() % 65536 - 32768);
        short lo = 0, hi = 0;
        GlobalMethod::MinMax<short>(v.data(), count, lo, hi);
        EXPECT_EQ(lo, GlobalMethod::Min<short>(v.data(), count)) << count;
        EXPECT_EQ(hi, GlobalMethod::Max<short>(v.data(), count)) << count;
        std::vector<short> plain(v.size()), normalized = v;
        // The range just found feeds the plain loops, while Normalize has to find it by itself.
        // With a count of 1, lo equals hi and the expected result is the flat middle, 0.
        PlainSNormalize(plain.data(), v.data(), count, -13652, 13652, lo, hi);
        GlobalMethod::Normalize<short>(normalized.data(), count, -13652, 13652);
        EXPECT_EQ(normalized, plain) << count;
    }
}

}  // namespace
