/*
 * Checks that address text from fixed-size fields is either parsed completely or refused, and that
 * accepted text is rebuilt from the parsed bytes in one normal form. The table tests copy each
 * text into a zeroed field, parse it and, on success, compare the rebuilt argument. The remaining
 * tests cover fields without a terminator and the zero-padded display form.
 */
#include "core/record/LanAddress.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// One row of either table; the MAC test uses the same type.
struct QuadCase {
    const char* text;
    bool ok;
    const char* arg;  // the rebuilt command argument
};

// Up to three digits are taken per part, so "001" becomes 1 but "0001" is refused. Trailing text
// such as ";reboot" refuses the whole address and is not cut off, since the result becomes a
// command argument.
TEST(LanAddressTest, QuadsParseStrictlyAndRebuildWithoutLeadingZeros) {
    const QuadCase cases[] = {
        {"192.168.001.010", true, "192.168.1.10"},
        {"010.000.000.001", true, "10.0.0.1"},
        {"255.255.255.000", true, "255.255.255.0"},
        {"000.000.000.000", true, "0.0.0.0"},
        {"1.2.3.4", true, "1.2.3.4"},
        {"", false, ""},
        {"256.0.0.0", false, ""},
        {"1.2.3", false, ""},
        {"1.2.3.4.5", false, ""},
        {"1.2.3.4;reboot", false, ""},
        {"1.2.3.4 ", false, ""},
        {" 1.2.3.4", false, ""},
        {"0001.2.3.4", false, ""},
        {"1..3.4", false, ""},
        {"+1.2.3.4", false, ""},
        {"1.2.3.-4", false, ""},
    };
    for (const QuadCase& c : cases) {
        LanAddress::Quad quad{};
        char field[32] = {};
        std::strcpy(field, c.text);
        // The size passed is the whole 32-byte field, not the text's length, so the parser has to
        // stop at the NUL.
        EXPECT_EQ(LanAddress::ParseQuad(field, sizeof field, &quad), c.ok) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_EQ(LanAddress::QuadArg(quad), c.arg) << c.text;
        }
    }
}

TEST(LanAddressTest, MacsParseStrictlyAndRebuildInUpperCase) {
    const QuadCase cases[] = {
        {"00:1A:2B:3C:4D:5E", true, "00:1A:2B:3C:4D:5E"},
        {"0a:bc:de:f0:12:34", true, "0A:BC:DE:F0:12:34"},
        {"", false, ""},
        {"00:1A:2B:3C:4D", false, ""},
        {"00:1A:2B:3C:4D:5E:6F", false, ""},
        {"00-1A-2B-3C-4D-5E", false, ""},
        {"0G:1A:2B:3C:4D:5E", false, ""},
        {"0:1A:2B:3C:4D:5E", false, ""},
        {"00:1A:2B:3C:4D:5E;x", false, ""},
    };
    for (const QuadCase& c : cases) {
        LanAddress::Mac mac{};
        char field[32] = {};
        std::strcpy(field, c.text);
        EXPECT_EQ(LanAddress::ParseMac(field, sizeof field, &mac), c.ok) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_EQ(LanAddress::MacArg(mac), c.arg) << c.text;
        }
    }
}

TEST(LanAddressTest, TextWithoutNulInsideItsFieldIsRefused) {
    // Seven characters fill the array exactly. The same text with a NUL would parse, so only the
    // missing terminator can refuse it.
    const char full[] = {'1', '.', '2', '.', '3', '.', '4'};
    EXPECT_FALSE(LanAddress::ParseQuad(full, sizeof full));
    EXPECT_FALSE(LanAddress::ParseQuad(nullptr, 16));
}

TEST(LanAddressTest, PaddedQuadPutsTheMostSignificantByteFirst) {
    // The bytes C0, A8, 01 and 0A are 192, 168, 1 and 10.
    EXPECT_EQ(LanAddress::PaddedQuad(0xC0A8010Au), "192.168.001.010");
    EXPECT_EQ(LanAddress::PaddedQuad(0u), "000.000.000.000");
    EXPECT_EQ(LanAddress::PaddedQuad(0xFFFFFF00u), "255.255.255.000");
}

}  // namespace
