/*
 * Pins down the panel's fixed screen data and the small helpers around it: where pictures go,
 * which pictures each page names, how colours are converted, and how text is copied into char
 * buffers. Most tests walk a table of cases, and many of these sit at the edges, such as negative
 * rows, colour numbers past the named ones and limits of zero or less. The tests share no state
 * and can run in any order. The copy tests refill a guarded buffer for each case, so nothing left
 * by one case can hide an error in the next.
 */
#include "Param/menu/GlobalMethod.h"
#include "Param/screen/RGB.h"
#include "Param/screen/UiRes.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace {

TEST(ImgLocation, RowsWrapEverySixAndColumnsStepToTheNextChannel) {
    // The button record starts at y 54 and steps 71 px a row. Row 7 gives 7 % 6 = 1, so 54 + 71 =
    // 125. Row -7 gives -1, so y is -17: a negative row lands above the first cell and does not
    // wrap to the last one.
    struct Case {
        int page, record, column, row;
        QPoint expected;
    } cases[] = {
        {0, UI_BUTTON, 0, 1, {680, 125}},
        {0, UI_BUTTON, 0, 7, {680, 125}},          // same as row 1
        {0, UI_TAB, 1, 0, {341, 33}},              // CH2's tab
        {0, UI_PARAM_NORMAL, 1, 5, {358, 250}},    // last CH2 field
        {0, UI_BUTTON, 0, -1, {680, 54 - 71}},     // truncating remainder
        {0, UI_BUTTON, 0, -7, {680, 54 - 71}},
        {2, UI_TAB, 1, 3, {0, 0}},                 // counter tab has no grid
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetImgLocation(UiRes[c.page].img[c.record], c.column, c.row), c.expected)
            << "page " << c.page << " record " << c.record << " column " << c.column << " row " << c.row;
    }
}

TEST(UiResTable, PagesDifferFromPageZeroOnlyWhereTheTableSays) {
    for (int p = 0; p < UiResPageCount; ++p) {
        EXPECT_EQ(UiRes[p].color[0], QColor(Qt::black));
        EXPECT_EQ(UiRes[p].color[1], QColor(Qt::black));
        EXPECT_STREQ(UiRes[p].img[UI_NONE].image, "");
        EXPECT_STREQ(UiRes[p].img[UI_PARAM_NORMAL].image, "/home/images/ParamNormal.png");
        EXPECT_STREQ(UiRes[p].img[UI_PROMPT].image, p == 0 ? "/home/images/Prompt.png" : "/home/images/inptdialog.png");
        EXPECT_STREQ(UiRes[p].img[UI_PROMPT].image2,
                     p == 0 ? "/home/images/PromptMask.png" : "/home/images/inptdialogMask.png");
        EXPECT_STREQ(UiRes[p].img[UI_PARAM_SELECTED].image,
                     p == 0 ? "/home/images/ParamSelected.png" : "/home/images/ParamSelected2.png");
        // Page 0 holds a null pointer as the button's second picture, while UI_NONE holds an empty
        // string, so code that reads the table has to tell the two apart.
        if (p == 0) {
            EXPECT_EQ(UiRes[p].img[UI_BUTTON].image2, nullptr);
        } else {
            EXPECT_STREQ(UiRes[p].img[UI_BUTTON].image2, "/home/images/NorButton.png");
        }
        EXPECT_EQ(UiRes[p].img[UI_FILL].height, p == 0 ? 43 : 0);
    }
    EXPECT_STREQ(UiRes[1].img[UI_TAB].image, "/home/images/Ch2Activate.png");
    EXPECT_EQ(UiRes[2].img[UI_TAB].height, 39);
    EXPECT_STREQ(UiRes[2].img[UI_TAB].image2, "/home/images/CounterNor.png");
    EXPECT_STREQ(UiRes[4].img[UI_TAB].image, "/home/images/DigitActivate.png");  // system menus repeat page 3
    EXPECT_STREQ(UiRes[4].img[UI_FILL].image, "/home/images/DigitFillColor.png");
}

TEST(Rgb, GlobalColoursSwapRedAndBlueAndAreOpaque) {
    // Results are laid out as 0xAARRGGBB with red and blue exchanged. Qt::gray is A0 A0 A4, so it
    // becomes A4 A0 A0.
    struct Case {
        Qt::GlobalColor colour;
        QRgb expected;
    } cases[] = {
        {Qt::red, 0xFF0000FFu},
        {Qt::yellow, 0xFF00FFFFu},
        {Qt::darkCyan, 0xFF808000u},
        {Qt::gray, 0xFFA4A0A0u},
        {Qt::color1, 0xFF010000u},      // nearly black, not white
        {Qt::transparent, 0xFF000000u},  // opaque black
        {static_cast<Qt::GlobalColor>(20), 0xFF000000u},
        {static_cast<Qt::GlobalColor>(31), 0xFF000000u},  // the largest value the enum can hold
    };
    for (const Case& c : cases) EXPECT_EQ(RGB::rgb(c.colour), c.expected) << "colour " << int(c.colour);
}

TEST(Rgb, ValuesAndColoursSwapAndDropAlpha) {
    // Bytes 12 and 56 change places, 34 stays, and the alpha of 80 is replaced by FF.
    EXPECT_EQ(RGB::rgb(0x80123456u), 0xFF563412u);
    const QColor start(10, 20, 30, 40);
    EXPECT_EQ(RGB::rgb(start), QColor(30, 20, 10));
    // A second swap restores red and blue, but the alpha of 40 is lost for good and comes back as
    // 255.
    EXPECT_EQ(RGB::rgb(RGB::rgb(start)), QColor(10, 20, 30, 255));
}

// A buffer with a guard byte behind it, to see writes past its end.
struct Guarded {
    // Four bytes hold three characters and the terminator. Both members are chars, so no padding
    // separates them and the first byte written too far lands in guard.
    char buf[4];
    char guard;
};

TEST(QstrCpyToStr, LowBytesStopAtTheBufferEndAndTerminate) {
    struct Case {
        QString text;
        int count;
        const char* stored;
    } cases[] = {
        {"", 0, ""},
        {"abc", 3, "abc"},
        {"abcd", 3, "abc"},
        {"abcdefgh", 3, "abc"},
        {QString(QChar(0x0141)) + "x", 2, "Ax"},  // low byte of U+0141
    };
    for (const Case& c : cases) {
        Guarded g;
        // The '#' fill makes a terminator that was not written show up in the string comparison.
        std::memset(&g, '#', sizeof g);
        EXPECT_EQ(GlobalMethod::QstrCpyToStr(g.buf, c.text), c.count) << c.text.toStdString();
        EXPECT_STREQ(g.buf, c.stored);
        EXPECT_EQ(g.guard, '#');
    }
}

TEST(QstrCpyToStr, Utf8FormCopiesAtMostTheLimitLikeStrncpy) {
    // The limit counts bytes, not characters, and the result leaves out the NUL: "abc" with limit
    // 4 returns 3 but writes 4 bytes. Hence copied and written are separate columns.
    struct Case {
        QString text;
        int limit;
        int copied;
        const char* bytes;  // what the buffer holds, NUL included when written
        int written;
    } cases[] = {
        {"abc", 4, 3, "abc\0", 4},
        {"abcd", 4, 4, "abcd", 4},  // full: no NUL
        {"abcdef", 4, 4, "abcd", 4},
        {QString::fromUtf8("\xC3\xA9z"), 1, 1, "\xC3", 1},  // é cut at the limit
        {"abc", 0, 0, "", 0},
        {"abc", -3, 0, "", 0},
    };
    for (const Case& c : cases) {
        Guarded g;
        std::memset(&g, '#', sizeof g);
        EXPECT_EQ(GlobalMethod::QstrCpyToStr(g.buf, c.limit, c.text), c.copied) << c.text.toStdString();
        // A full buffer has no terminator, so the bytes are compared by count and not as a string.
        EXPECT_EQ(std::memcmp(g.buf, c.bytes, c.written), 0) << c.text.toStdString();
        for (int i = c.written; i < 4; ++i) EXPECT_EQ(g.buf[i], '#') << "byte " << i;
        EXPECT_EQ(g.guard, '#');
    }
}

TEST(GlobalMethodMath, GcdMaxAndMin) {
    struct Case {
        // A zero or negative argument gives 1 in these cases, not the mathematical answer: (0, 5)
        // is 1 rather than 5, and (-4, 8) is 1 rather than 4.
        int a, b, gcd;
    } cases[] = {{12, 18, 6}, {0, 5, 1}, {5, 0, 1}, {7, 7, 7}, {-4, 8, 1}, {64, 48, 16}, {17, 64, 1}};
    for (const Case& c : cases) EXPECT_EQ(GlobalMethod::gcd(c.a, c.b), c.gcd) << c.a << ", " << c.b;

    EXPECT_EQ(GlobalMethod::Max<int>(3, 7), 7);
    EXPECT_EQ(GlobalMethod::Max<int>(-2, -9), -2);
    EXPECT_EQ(GlobalMethod::Min<double>(1e8, 2.5e8), 1e8);
    // Equal values give the second one.
    EXPECT_TRUE(std::signbit(GlobalMethod::Min<double>(0.0, -0.0)));
    // With the arguments exchanged the second is +0.0, so the choice follows position, not sign.
    EXPECT_FALSE(std::signbit(GlobalMethod::Min<double>(-0.0, 0.0)));
}

}  // namespace
