// Value holders: top digit, text forms with cursor span, knob steps, keys.
#include "Param/data/CDataDouble.h"
#include "Param/data/CDataNum.h"
#include "core/record/HWinfo.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <QtGlobal>
#include <string>
#include <vector>

namespace {

// HWinfo is global and one test changes its separator setting, so it is zeroed before each test to
// keep them independent of their order. A setting of 0 means commas in the range texts.
class Holders : public ::testing::Test {
protected:
    void SetUp() override { std::memset(&HWinfo, 0, sizeof HWinfo); }
};

// The holder keeps the address of the caller's variable, and so does the returned copy; v must
// outlive it. The resolution 1e-6 puts the lowest digit at -6 and the maximum 60e6 puts the
// highest at 7.
CDataDouble Frequency(double& v) {
    CDataDouble d(UINT_FREQUENCY, 12, 1e-6, 60e6, 1e-6, false);
    d.SetHand(&v);
    return d;
}

TEST_F(Holders, TopDigitOfADouble) {
    double v = 0;
    CDataDouble d = Frequency(v);
    EXPECT_EQ(d.CurLeft(), -6);
    EXPECT_EQ(d.CurRight(), 7);
    // The result is the power of ten of the leading digit, sign ignored: 999 gives 2 and -1234.5
    // gives 3. It is held at the resolution's digit, so 5e-7, whose own digit is -7, gives -6.
    // Zero, infinity and NaN give that lowest digit too.
    const std::pair<double, int> cases[] = {{1.0, 0}, {999, 2}, {0.001, -3}, {1e-6, -6}, {5e-7, -6}, {0, -6},
                                            {-1234.5, 3}, {HUGE_VAL, -6}, {NAN, -6}};
    for (auto& c : cases) EXPECT_EQ(d.CurMaxBit(c.first), c.second) << c.first;
    // With a resolution of 0 there is no lowest digit to work from, and the answer is 0 even for
    // 1234.
    CDataDouble unresolved(UINT_VOLTAGE, 5, 0, 10, 0, false);
    EXPECT_EQ(unresolved.CurMaxBit(1234.0), 0);
}

TEST_F(Holders, TopDigitOfAnInt) {
    CDataNum dec(UINT_NUMBER, 0, 50000, 10, 1);
    // 0x7fff is fifteen ones in binary, hence 15 digits and a highest position of 14; the value 5
    // is 101, with its top bit at position 2.
    CDataNum bin(UINT_NUMBER, 0, 0x7fff, 2, 1);
    EXPECT_EQ(dec.CurMaxBit(9), 0);
    EXPECT_EQ(dec.CurMaxBit(10), 1);
    EXPECT_EQ(dec.CurMaxBit(-12345), 4);
    // The magnitude 2147483648 does not fit an int, yet its ten digits must still be counted,
    // giving position 9.
    EXPECT_EQ(dec.CurMaxBit(INT32_MIN), 9);
    EXPECT_EQ(dec.Digits(), 5);
    EXPECT_EQ(bin.CurMaxBit(5), 2);
    EXPECT_EQ(bin.Digits(), 15);
    EXPECT_EQ(bin.CurRight(), 14);
}

// cursor is a power of ten, with -7 standing for the unit position just below the lowest digit.
// pos and len are the index and length of the highlighted span in text, both 0 when the holder is
// inactive.
struct DoubleText {
    double value;
    bool active;
    int cursor;
    const char* text;
    int pos, len;
};

// The text shows at most twelve digits. 12345678.123456 has fourteen, so with the cursor at 7 the
// last two are dropped, while with the cursor at -6 the leading 12 goes instead, keeping the digit
// under the cursor visible. The span counts separators and the sign: digit -6 of 1.234,567,800 is
// at index 12, and the leading digit of a negative value is at index 1.
TEST_F(Holders, FrequencyTexts) {
    const DoubleText cases[] = {
        {1234.5678, false, 0, "1.234,567,800 kHz", 0, 0},
        {60e6, false, 0, "60.000,000,000,0 MHz", 0, 0},
        {1e-6, false, 0, "1 uHz", 0, 0},
        {0.5, false, 0, "500.000 mHz", 0, 0},
        {1234.5678, true, -6, "1.234,567,800 kHz", 12, 1},
        {1234.5678, true, -7, "1.234,567,800 kHz", 14, 3},
        {12345678.123456, true, 7, "12.345,678,123,4 MHz", 0, 1},
        {12345678.123456, true, -6, "345,678,123,456 MHz", 14, 1},
        // The cursor above the value picks the unit and pads with zeros.
        {5, true, 3, "0.005,000,000 kHz", 0, 1},
        {1000, true, 0, "1.000,000,000 kHz", 4, 1},
        {-1234.5678, true, 3, "-1.234,567,800 kHz", 1, 1},
    };
    for (const DoubleText& c : cases) {
        double v = c.value;
        CDataDouble d = Frequency(v);
        d.SetActive(c.active);
        d.MoveCurAt(c.cursor);
        if (c.cursor < d.CurLeft()) d.MoveCur(-1);  // the unit position is reached by moving
        // Start values no case expects, so a call that leaves them unwritten fails the test.
        int pos = -1, len = -1;
        EXPECT_EQ(d.tostr(v, pos, len, ',').toStdString(), c.text) << c.value << " cursor " << c.cursor;
        EXPECT_EQ(pos, c.pos) << c.text;
        EXPECT_EQ(len, c.len) << c.text;
    }
}

TEST_F(Holders, RangeTextsUseTheSeparatorSetting) {
    double v = 1000;
    CDataDouble f = Frequency(v);
    EXPECT_EQ(f.GetRangeStr().toStdString(), "1 uHz~60.000,000,000,0 MHz");
    EXPECT_EQ(f.Cur(), 7);  // left on the maximum's top digit
    // GetRangeStr takes no separator argument; it reads this setting, where 0 gives a comma and 1
    // a blank.
    HWinfo.Separator = 1;
    EXPECT_EQ(f.GetRangeStr().toStdString(), "1 uHz~60.000 000 000 0 MHz");

    // The texts below expect commas again, and the fixture resets the setting only between tests.
    HWinfo.Separator = 0;
    double a = 1;
    CDataDouble vpp(UINT_VPP, 5, 0.002, 20, 0.001, true);
    vpp.SetHand(&a);
    EXPECT_EQ(vpp.GetRangeStr().toStdString(), "2 mVpp~20.000 Vpp");
    int n = 0;
    CDataNum rate(UINT_NUM_FREQUENCY, 10000, 1000000, 10, 1);
    rate.SetHand(&n);
    EXPECT_EQ(rate.GetRangeStr().toStdString(), "10,000 Hz~1,000,000 Hz");
}

struct ValueText {
    UintType type;
    int digits;
    double min, max, resolution;
    double value;
    const char* text;
};

// The resolution decides how many decimals remain: 0.0123 at 1 mV becomes 12 mVpp, and 1e-6 s at
// 1e-10 s keeps four decimals of a microsecond. Microseconds are written with the Greek letter,
// microhertz with a plain u. Unit type 12 yields an empty text, number included.
TEST_F(Holders, OtherDoubleTexts) {
    const ValueText cases[] = {
        {UINT_VPP, 5, 0.002, 20, 0.001, 1.0, "1.000 Vpp"},
        {UINT_VPP, 5, 0.002, 20, 0.001, 0.0123, "12 mVpp"},
        {UINT_VOLTAGE, 5, -10, 10, 0.001, 0, "0 mV"},
        {UINT_VOLTAGE, 5, -10, 10, 0.001, -1.5, "-1.500 V"},
        {UINT_DBM, 5, -40, 20, 0.001, -3.25, "-3.250 dBm"},
        {UINT_PERIOD, 12, 1e-8, 1e6, 1e-10, 1e-6, "1.000,0 \u03bcs"},
        {UINT_RATIO, 6, 0.001, 99.999, 0.001, 50, "50.000 %"},
        {UINT_ANGLE, 5, -360, 360, 0.001, 90, "90.000 \u00b0"},
        {UintType(12), 5, 0, 10, 0.001, 1, ""},
    };
    for (const ValueText& c : cases) {
        double v = c.value;
        CDataDouble d(c.type, c.digits, c.min, c.max, c.resolution, false);
        d.SetHand(&v);
        EXPECT_EQ(d.tostr(',').toStdString(), c.text) << c.value;
    }
}

TEST_F(Holders, TextOfAValueThatIsNotFiniteIsEmpty) {
    double v = NAN;
    CDataDouble d = Frequency(v);
    EXPECT_TRUE(d.tostr(',').isEmpty());
    // The second half takes the path of an active holder, whose cursor is first placed from the
    // infinite value itself.
    v = HUGE_VAL;
    d.SetActive(true);
    d.MoveCur2MaxBit(v);
    EXPECT_TRUE(d.tostr(',').isEmpty());
}

struct IntText {
    UintType type;
    int min, max, radix;
    int value;
    char sep;
    const char* text;
};

// Decimal digits are grouped by three, binary ones by four from the right, padded to the fifteen
// digits of the maximum. Separator 0 leaves the groups joined. A plain decimal number still ends
// in the blank that precedes a unit; the binary text has none.
TEST_F(Holders, IntegerTexts) {
    const IntText cases[] = {
        {UINT_NUM_FREQUENCY, 10000, 1000000, 10, 1000000, ',', "1,000,000 Hz"},
        {UINT_NUMBER, 0, 50000, 10, 12, ',', "12 "},
        {UINT_NUMBER, 0, 0x7fff, 2, 5, ',', "000,0000,0000,0101"},
        {UINT_NUMBER, 0, 0x7fff, 2, 5, 0, "000000000000101"},
        {UINT_RATIO, 1, 100, 10, 100, ',', "100 %"},
        {UINT_OHM, 1, 1000, 10, 1000, ' ', "1 000 \u03a9"},
        {UINT_NUMBER, 0, 50000, 10, 0, ',', "0 "},
        {UINT_NUMBER, -5000, 5000, 10, -1234, ',', "-1,234 "},
        {UintType(12), 0, 10, 10, 3, ',', ""},
    };
    for (const IntText& c : cases) {
        int v = c.value;
        CDataNum d(c.type, c.min, c.max, c.radix, 1);
        d.SetHand(&v);
        d.MoveCur2MaxBit(v);
        EXPECT_EQ(d.tostr(c.sep).toStdString(), c.text) << c.value;
    }
}

// Position 0 is the last digit: index 4 in 1,000 and index 17 in the eighteen characters of the
// binary text. Position 14 is the first binary digit, at index 0.
TEST_F(Holders, IntegerCursorSpan) {
    int v = 1000;
    CDataNum d(UINT_NUMBER, 1, 50000, 10, 1);
    d.SetHand(&v);
    d.SetActive(true);
    int pos, len;
    d.MoveCurAt(0);
    EXPECT_EQ(d.tostr(v, pos, len, ',').toStdString(), "1,000 ");
    EXPECT_EQ(pos, 4);
    EXPECT_EQ(len, 1);
    d.MoveCurAt(4);  // above the value: padded with a zero
    EXPECT_EQ(d.tostr(v, pos, len, ',').toStdString(), "01,000 ");
    EXPECT_EQ(pos, 0);
    int mask = 5;
    CDataNum bin(UINT_NUMBER, 0, 0x7fff, 2, 1);
    bin.SetHand(&mask);
    bin.SetActive(true);
    bin.MoveCurAt(0);
    EXPECT_EQ(bin.tostr(mask, pos, len, ',').toStdString(), "000,0000,0000,0101");
    EXPECT_EQ(pos, 17);
    bin.MoveCurAt(14);
    bin.tostr(mask, pos, len, ',');
    EXPECT_EQ(pos, 0);
}

// On a digit, the new value is start + step * 10^cursor: 50 with cursor 1 and step -4 gives 50 -
// 40 = 10. At the unit position a step multiplies or divides by ten.
struct Step {
    double start;
    int cursor;  // -1: the unit position
    int step;
    double result;
};

// A refused step leaves the value as it was and still returns RUN_OK, so the return code does not
// tell whether anything changed. 105 is refused outright, not cut back to 100, which is why 95
// stays.
TEST_F(Holders, DoubleKnobStepsClampOnlyWithinOneResolution) {
    const Step cases[] = {
        {1, 0, -1, 1},      // 0 = minimum - resolution: refused
        {100, 0, +1, 100},  // 101 = maximum + resolution: clamped
        {95, 1, +1, 95},    // 105: refused
        {95, -1, +1, 95},   // unit position: 950 refused
        {95, -1, -1, 10},   // 9.5, rounded to the resolution
        {50, 0, +3, 53},
        {50, 1, -4, 10},
    };
    for (const Step& c : cases) {
        double v = c.start;
        CDataDouble d(UINT_NUMBER, 5, 1, 100, 1, false);
        d.SetHand(&v);
        d.SetActive(true);
        // The resolution of 1 makes the lowest digit 0, so the unit position is -1. MoveCurAt
        // stops at the lowest digit, hence the extra step down.
        if (c.cursor < 0) {
            d.MoveCurAt(d.CurLeft());
            d.MoveCur(-1);
        } else {
            d.MoveCurAt(c.cursor);
        }
        EXPECT_EQ(d.Addvaule(v, c.step), RUN_OK);
        EXPECT_EQ(v, c.result) << c.start << " cursor " << c.cursor << " step " << c.step;
    }
}

TEST_F(Holders, ClampBelowTheMinimumNeedsLessThanOneResolution) {
    double v = 1.5;
    CDataDouble d(UINT_VOLTAGE, 5, 1.0001, 100, 0.001, false);
    d.SetHand(&v);
    d.SetActive(true);
    // Digit -1 is the tenths, so five steps down make 1.5 - 0.5 = 1.0. A refusal would have left
    // 1.5.
    d.MoveCurAt(-1);
    EXPECT_EQ(d.Addvaule(v, -5), RUN_OK);  // 1.0 is 0.0001 under the minimum
    EXPECT_DOUBLE_EQ(v, 1.0);              // minimum 1.0001 itself, rounded to 1 mV
}

// RUN_NOT_HANDLED tells the caller that the key is still free, so neither the value nor the cursor
// may have changed by then.
TEST_F(Holders, InactiveHoldersPassTheKnobAndArrowsOn) {
    double v = 50;
    CDataDouble d(UINT_NUMBER, 5, 1, 100, 1, false);
    d.SetHand(&v);
    const int cursor = d.Cur();
    EXPECT_EQ(d.Addvaule(v, 1), RUN_NOT_HANDLED);
    EXPECT_EQ(d.MoveCur(1), RUN_NOT_HANDLED);
    EXPECT_EQ(v, 50);
    EXPECT_EQ(d.Cur(), cursor);
    int n = 5;
    CDataNum i(UINT_NUMBER, 1, 16, 10, 1);
    i.SetHand(&n);
    EXPECT_EQ(i.Addvaule(n, 1), RUN_NOT_HANDLED);
    EXPECT_EQ(i.MoveCur(1), RUN_NOT_HANDLED);
    EXPECT_EQ(n, 5);
}

TEST_F(Holders, CursorFollowsVanishingLeadingDigits) {
    double v = 1000;
    CDataDouble d = Frequency(v);
    d.SetActive(true);
    d.MoveCurAt(3);
    d.Addvaule(v, -1);  // 0: below the minimum by more than a resolution, refused
    EXPECT_EQ(v, 1000);
    EXPECT_EQ(d.Cur(), 3);
    v = 1500;
    d.MoveCurAt(3);
    // The leading digit falls from position 3 to 2 as 1500 becomes 500, and the cursor goes with
    // it, so that it does not stay on a digit the value no longer has.
    d.Addvaule(v, -1);  // 500
    EXPECT_EQ(v, 500);
    EXPECT_EQ(d.Cur(), 2);

    int n = 100;
    CDataNum i(UINT_NUMBER, 1, 1000, 10, 1);
    i.SetHand(&n);
    i.SetActive(true);
    i.MoveCurAt(2);
    i.Addvaule(n, -1);  // 0 < minimum: refused
    EXPECT_EQ(n, 100);
    // The refused step left the cursor on the hundreds, so it is not set again: 150 - 100 = 50,
    // and the cursor drops to the tens.
    n = 150;
    i.Addvaule(n, -1);
    EXPECT_EQ(n, 50);
    EXPECT_EQ(i.Cur(), 1);
}

// Left and right run against the printed text: CurLeft is the lowest digit and CurRight the
// highest, and MoveCur(-1) goes towards the lower one. MoveCurAt clamps to the digits; only
// MoveCur reaches the unit position one below them. An integer holder has no such position and
// stops at 0, and at the top digit of its maximum, 2 for 500.
TEST_F(Holders, CursorLimits) {
    double v = 1000;
    CDataDouble d = Frequency(v);
    d.SetActive(true);
    d.MoveCurAt(-100);
    EXPECT_EQ(d.Cur(), -6);
    EXPECT_TRUE(d.IsCur2left());
    d.MoveCur(-1);
    EXPECT_EQ(d.Cur(), -7);  // the unit position
    d.MoveCur(-1);
    EXPECT_EQ(d.Cur(), -7);
    d.MoveCurAt(100);
    EXPECT_EQ(d.Cur(), 7);
    EXPECT_TRUE(d.IsCur2right());
    d.MoveCur(+1);
    EXPECT_EQ(d.Cur(), 7);
    int n = 5;
    CDataNum i(UINT_NUMBER, 0, 500, 10, 1);
    i.SetHand(&n);
    i.SetActive(true);
    i.MoveCurAt(0);
    i.MoveCur(-1);
    EXPECT_EQ(i.Cur(), 0);
    i.MoveCur(+5);
    EXPECT_EQ(i.Cur(), 2);
    CDataNum bin(UINT_NUMBER, 0, 0x7fff, 2, 1);
    bin.MoveCur2MaxBit(1);
    EXPECT_EQ(bin.Cur(), 14);  // other radixes: the highest position
}

TEST_F(Holders, ChangingLimits) {
    double v = 0;
    CDataDouble d = Frequency(v);
    // The two -1 arguments keep the resolution and digit count in force, so the lowest digit stays
    // -6 and the count 12, while the new maximum 2e6 moves the highest digit to 6.
    d.Set(0.0012345678, 2e6, -1, -1);
    double min, max;
    d.Get(min, max);
    EXPECT_DOUBLE_EQ(min, 0.001235);  // rounded to the resolution in force
    EXPECT_EQ(max, 2e6);
    EXPECT_EQ(d.CurRight(), 6);
    EXPECT_EQ(d.CurLeft(), -6);
    EXPECT_EQ(d.Digits(), 12);
    // Here both are replaced: a resolution of 0.01 puts the lowest digit at -2, and the maximum 10
    // puts the highest at 1.
    d.Set(1.0, 10.0, 0.01, 4);
    EXPECT_EQ(d.CurLeft(), -2);
    EXPECT_EQ(d.Digits(), 4);
    EXPECT_EQ(d.CurRight(), 1);
    CDataNum i(UINT_NUMBER, 1, 16, 10, 1);
    // An integer holder does not take its digit count from the last argument: 5000 gives four
    // digits in spite of the 99.
    i.Set(2, 5000, 99, 99);
    int a, b;
    i.Get(a, b);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 5000);
    EXPECT_EQ(i.Digits(), 4);
    EXPECT_EQ(i.CurRight(), 3);
}

// Halves round away from zero, so 9.5 gives 10 and -1235 gives -1240. The second argument of
// roundingBit is the power of ten that is kept: -2 turns 0.0155 into 0.02.
TEST_F(Holders, Precision) {
    CDataDouble d(UINT_NUMBER, 5, 1, 100, 1, false);
    EXPECT_EQ(d.VerifyPrecision(9.5), 10);
    EXPECT_EQ(d.VerifyPrecision(0.4), 0);
    CDataDouble mv(UINT_VOLTAGE, 5, -10, 10, 0.001, false);
    EXPECT_DOUBLE_EQ(mv.VerifyPrecision(1.23456), 1.235);
    EXPECT_EQ(mv.VerifyPrecision(0.0004), 0.0);
    EXPECT_EQ(CDataDouble::roundingBit(1234.5, 1), 1230);
    EXPECT_EQ(CDataDouble::roundingBit(-1235, 1), -1240);
    EXPECT_EQ(CDataDouble::roundingBit(-0.0125, -2), -0.01);
    EXPECT_EQ(CDataDouble::roundingBit(0.0155, -2), 0.02);
    // The power is taken of the exponent's magnitude, so -3 gives 1000; large exponents stop at
    // 10^18, the largest power of ten a signed 64-bit integer holds.
    EXPECT_EQ(CDataDouble::GetSi64Power10(-3), 1000);
    EXPECT_EQ(CDataDouble::GetSi64Power10(40), 1000000000000000000LL);
}

// The sign key needs a negative minimum or the constructor's last argument set to true, as for the
// amplitude holder, whose minimum is positive.
TEST_F(Holders, AcceptedKeys) {
    CDataDouble d(UINT_VOLTAGE, 5, 0.001, 10, 0.001, false);
    for (int k = KEY_0; k <= KEY_DOT; ++k) EXPECT_TRUE(d.KeyFilter(KBD_KEY(k))) << k;
    EXPECT_FALSE(d.KeyFilter(KEY_SIGN));
    CDataDouble signedToo(UINT_VOLTAGE, 5, -10, 10, 0.001, false);
    EXPECT_TRUE(signedToo.KeyFilter(KEY_SIGN));
    CDataDouble amp(UINT_VPP, 5, 0.002, 20, 0.001, true);
    EXPECT_TRUE(amp.KeyFilter(KEY_SIGN));

    // SetKFilter replaces the accepted keys with the run from its first to its last argument; with
    // 255 as the last, key 0 passes and key 1 does not. Unused entries hold 255, so that code
    // itself is accepted. ClearKFilter takes a run out again, here 3 to 5.
    d.SetKFilter(KEY_0, KBD_KEY(255));
    EXPECT_TRUE(d.KeyFilter(KEY_0));
    EXPECT_FALSE(d.KeyFilter(KEY_1));
    d.SetKFilter(KEY_0, KEY_1);
    EXPECT_TRUE(d.KeyFilter(KEY_1));
    EXPECT_FALSE(d.KeyFilter(KEY_2));
    EXPECT_TRUE(d.KeyFilter(KBD_KEY(255)));  // the ten empty entries
    d.SetKFilter(KEY_0, KEY_SIGN);
    d.ClearKFilter(KEY_3, KEY_5);
    EXPECT_FALSE(d.KeyFilter(KEY_4));
    EXPECT_TRUE(d.KeyFilter(KEY_6));

    int n = 0;
    CDataNum dec(UINT_NUMBER, 0, 100, 10, 1);
    CDataNum bin(UINT_NUMBER, 0, 0x7fff, 2, 1);
    EXPECT_TRUE(dec.KeyFilter(KEY_9));
    EXPECT_FALSE(dec.KeyFilter(KEY_DOT));
    EXPECT_FALSE(dec.KeyFilter(KEY_SIGN));
    // Digits must be below the radix, so a binary holder takes 1 and refuses 2.
    EXPECT_TRUE(bin.KeyFilter(KEY_1));
    EXPECT_FALSE(bin.KeyFilter(KEY_2));
    (void)n;
}

TEST_F(Holders, AHolderCopiesEveryFieldWithThePointer) {
    double a = 5, b = 7;
    CDataDouble d = Frequency(a);
    CDataDouble other(UINT_VOLTAGE, 5, -10, 10, 0.001, false);
    other.SetHand(&b);
    // The assignment also redirects the pointer: other now works on a, and b is no longer reached
    // through it.
    other = d;
    EXPECT_EQ(other.GetDouble(), &a);
    EXPECT_EQ(other.Uint(), UINT_FREQUENCY);
    EXPECT_EQ(other.CurLeft(), -6);
}

// Qt's message handler is a plain function pointer that cannot carry state, so the captured lines
// go to a global.
std::vector<std::string> gLines;
void Capture(QtMsgType, const QMessageLogContext&, const QString& msg) { gLines.push_back(msg.toStdString()); }

TEST_F(Holders, RadixBelowTwoIsReported) {
    gLines.clear();
    QtMessageHandler previous = qInstallMessageHandler(Capture);
    CDataNum d(UINT_NUMBER, 0, 100, 1, 1);
    const int top = d.CurMaxBit(50);
    // The former handler goes back before the checks, because a failing ASSERT returns at once and
    // would leave Capture installed for later tests.
    qInstallMessageHandler(previous);
    EXPECT_EQ(top, 0);
    ASSERT_FALSE(gLines.empty());
    EXPECT_EQ(gLines.back(), "scale seting is erro!");
}

// The last argument of sprintfint is the least width, filled with zeros: 255 in radix 16 at width
// 4 gives 00FF. The return value is the length without the terminator. The sign is left out, so
// INT32_MIN gives its ten digits, and POWINT answers 1 for a negative exponent.
TEST_F(Holders, DigitsInARadix) {
    EXPECT_EQ(CDataNum::POWINT(10, 3), 1000);
    EXPECT_EQ(CDataNum::POWINT(10, -2), 1);
    char buf[66];
    EXPECT_EQ(CDataNum::sprintfint(buf, 255, 16, 4), 4);
    EXPECT_STREQ(buf, "00FF");
    EXPECT_EQ(CDataNum::sprintfint(buf, INT32_MIN, 10, 0), 10);
    EXPECT_STREQ(buf, "2147483648");
    EXPECT_EQ(CDataNum::sprintfint(buf, 0, 10, 1), 1);
    EXPECT_STREQ(buf, "0");
}

}  // namespace
