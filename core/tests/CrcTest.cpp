/*
 * Pins the 32-bit and 16-bit CRC functions to known values and checks that a sum can be built in
 * pieces. Two tables feed parameterised tests, one test per row, and the last test passes the
 * result of a first call as the seed of a second. The 32-bit sum takes words but uses only the low
 * byte of each, while the 16-bit sum takes plain bytes.
 */
#include "core/record/CRC.h"

#include <gtest/gtest.h>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

// GoogleTest wants these names unique within a suite and made of letters and digits, which limits
// what a row may be called.
template <class Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

struct Crc32Case {
    const char* name;
    std::vector<unsigned short> words;
    uint32_t expected;
};

// Lets a failure show the row's name instead of a dump of its bytes.
void PrintTo(const Crc32Case& c, std::ostream* os) { *os << c.name; }

class Crc32Known : public ::testing::TestWithParam<Crc32Case> {};

TEST_P(Crc32Known, GivesTheStandardCrcOfTheLowBytes) {
    const Crc32Case& c = GetParam();
    EXPECT_EQ(CRC::CRC32(c.words.data(), c.words.size()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Words, Crc32Known,
                         ::testing::Values(Crc32Case{"abc", {0x61, 0x62, 0x63}, 0x352441C2u},
                                           // High bytes never enter the sum.
                                           Crc32Case{"abcHighBytesSet", {0x4161, 0xFF62, 0x1263}, 0x352441C2u},
                                           Crc32Case{"countZero", {}, 0u},
                                           // The published check value.
                                           Crc32Case{"check123456789", {'1', '2', '3', '4', '5', '6', '7', '8', '9'},
                                                     0xCBF43926u}),
                         CaseName<Crc32Case>);

struct Crc16Case {
    const char* name;
    const char* text;
    unsigned short seed;
    uint16_t expected;
};

void PrintTo(const Crc16Case& c, std::ostream* os) { *os << c.name; }

class Crc16Known : public ::testing::TestWithParam<Crc16Case> {};

TEST_P(Crc16Known, IsXmodem) {
    const Crc16Case& c = GetParam();
    const auto* bytes = reinterpret_cast<const unsigned char*>(c.text);
    EXPECT_EQ(CRC::Crc16(bytes, std::strlen(c.text), c.seed), c.expected);
    // CRC16 takes no seed, so it can match Crc16 only where the seed is 0.
    if (c.seed == 0) {
        EXPECT_EQ(CRC::CRC16(bytes, std::strlen(c.text)), c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Bytes, Crc16Known,
                         ::testing::Values(Crc16Case{"check123456789", "123456789", 0, 0x31C3},
                                           Crc16Case{"abc", "abc", 0, 0x9DD6},
                                           // No bytes: the seed comes back unchanged.
                                           Crc16Case{"countZero", "", 0, 0},
                                           Crc16Case{"countZeroSeeded", "", 0xBEEF, 0xBEEF}),
                         CaseName<Crc16Case>);

TEST(Crc, ChainingEqualsOneCall) {
    const unsigned short words[] = {0x61, 0x62, 0x63, 0x1234};
    // Splits 0 and 4 leave one part empty, so an empty call must pass the sum on unchanged.
    for (unsigned split = 0; split <= 4; ++split) {
        const uint32_t first = CRC::CRC32(words, split);
        EXPECT_EQ(CRC::Crc32(words + split, 4 - split, first), CRC::CRC32(words, 4)) << split;
    }
    const unsigned char bytes[] = "123456789";
    // Stops at 9 because the array's tenth byte is the closing NUL.
    for (unsigned split = 0; split <= 9; ++split) {
        const uint16_t first = CRC::CRC16(bytes, split);
        EXPECT_EQ(CRC::Crc16(bytes + split, 9 - split, first), 0x31C3) << split;
    }
}

}  // namespace
