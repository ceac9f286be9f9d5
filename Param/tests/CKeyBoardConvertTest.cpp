/*
 * Checks that CKeyBoard turns text into bytes, read as decimal numbers for type 0, hexadecimal for
 * 1 and characters for 2, and writes nothing beyond the size it is given. Bytes preset to 0xA5
 * behind the expected ones reveal an overrun.
 */
#include "Param/dialogs/CKeyBoard.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

struct Case {
    const char* text;
    int type;
    // The limit passed to StrToBin; it may not exceed 16, the size of the test's own buffer.
    int size;
    std::vector<int> bytes;
};

class StrToBinCases : public testing::TestWithParam<Case> {};

}  // namespace

TEST_P(StrToBinCases, ConvertsAndStopsAtTheBufferEnd) {
    const Case& c = GetParam();
    unsigned char buffer[16];
    std::fill(std::begin(buffer), std::end(buffer), 0xA5);
    int count = -7;
    CKeyBoard::StrToBin(c.text, buffer, c.size, &count, c.type);
    ASSERT_EQ(count, static_cast<int>(c.bytes.size()));
    for (int i = 0; i < count; ++i) EXPECT_EQ(buffer[i], c.bytes[i]) << i;
    for (int i = count; i < 16; ++i) EXPECT_EQ(buffer[i], 0xA5) << "written past the bytes at " << i;
}

// A piece that is no number is skipped whole: x gives no byte, nor does G1 in hexadecimal. A value
// above 255 keeps its low byte, so 300 becomes 300 - 256 = 44.
INSTANTIATE_TEST_SUITE_P(
    Keyboard, StrToBinCases,
    testing::Values(Case{"12 34 x 56", 0, 16, {12, 34, 56}}, Case{"300", 0, 16, {44}},
                    Case{"FF 1", 1, 16, {255, 1}}, Case{"05 a", 1, 16, {5, 10}},
                    Case{"1 2 3 4 5", 0, 3, {1, 2, 3}}, Case{"FF EE DD", 1, 2, {255, 238}},
                    Case{"abc", 2, 16, {'a', 'b', 'c'}}, Case{"abcdef", 2, 4, {'a', 'b', 'c', 'd'}},
                    Case{"1 2", 0, 0, {}}, Case{"", 0, 16, {}}, Case{"12 34 255", 0, 16, {12, 34, 255}},
                    Case{"0C 22 FF", 1, 16, {12, 34, 255}}, Case{"AB", 2, 16, {0x41, 0x42}},
                    Case{"1  2", 0, 16, {1, 2}}, Case{"G1 2", 1, 16, {2}}));

TEST(StrToBin, StopsAtTheDataBufferWhateverTheText) {
    QString text;
    for (int i = 0; i < 2000; ++i) text += QString::number(i % 200) + " ";
    // Eight bytes more than the limit, so a short overrun hits the markers and not foreign memory.
    unsigned char buffer[1024 + 8];
    std::fill(std::begin(buffer), std::end(buffer), 0xA5);
    int count = 0;
    CKeyBoard::StrToBin(text, buffer, 1024, &count, 0);
    EXPECT_EQ(count, 1024);
    EXPECT_EQ(buffer[1023], 1023 % 200);
    EXPECT_EQ(buffer[1024], 0xA5);
    CKeyBoard::StrToBin(QString(3000, QChar('z')), buffer, 1024, &count, 2);
    EXPECT_EQ(count, 1024);
    EXPECT_EQ(buffer[1024], 0xA5);
}

TEST(StrToData, WorksWithoutACount) {
    unsigned char buffer[3] = {0, 0, 0xA5};
    // The third number finds no room in 2 bytes, and the null count must not be written through.
    CKeyBoard::StrToData("7 8 9", buffer, 2, nullptr, 10);
    EXPECT_EQ(buffer[0], 7);
    EXPECT_EQ(buffer[1], 8);
    EXPECT_EQ(buffer[2], 0xA5);
}
