// Integer item: knob, arrows and OK, clamping of outside values, wrong kinds.
#include "ItemFixture.h"
#include "Param/items/CParamNum.h"
#include "Param/fields/MyLineEdit.h"

#include <QWidget>
#include <climits>
#include <cmath>

namespace {

using IntItem = ItemTest;

// One knob turn: the range and start value, the cursor as a power of ten, the key with its repeat
// count, and the value expected afterwards.
struct Knob {
    int min, max, start, cursor;
    KBD_KEY key;
    int count;
    int result;
};

TEST_F(IntItem, KnobStepsOffTheRangeAreRefusedWithZero) {
    // A step that would leave the range is dropped, not clamped. In the third row the cursor
    // stands on the hundreds: 100 - 100 = 0 lies below 1, so 100 stays. In the last row three
    // turns at the tens still take off just 10.
    const Knob cases[] = {
        {1, 16, 16, 0, KEY_KNOB_UP, 1, 16},
        {1, 16, 16, 0, KEY_KNOB_DOWN, 1, 15},
        {1, 100, 100, 2, KEY_KNOB_DOWN, 1, 100},
        {1, 50000, 20, 0, KEY_KNOB_UP, 5, 21},  // one step per key
        {1, 50000, 20, 1, KEY_KNOB_DOWN, 3, 10},
    };
    for (const Knob& c : cases) {
        int v = c.start;
        CParamNum item(CH1, nullptr, v, UINT_NUMBER, c.min, c.max, 10, 1, 0);
        // The item must be in edit first; without it the knob is answered with RUN_NOT_HANDLED and
        // the value would not move.
        EXPECT_EQ(item.Onkey(KEY_OK, 1), RUN_OK);
        item.GetData()->MoveCurAt(c.cursor);
        EXPECT_EQ(item.Onkey(c.key, c.count), RUN_OK);
        EXPECT_EQ(v, c.result) << c.start << " key " << c.key;
    }
}

TEST_F(IntItem, KeysWhileNotEditing) {
    int v = 5;
    CParamNum item(CH1, nullptr, v, UINT_NUMBER, 1, 16, 10, 1, 0);
    const int cursor = item.GetData()->Cur();
    struct Case {
        KBD_KEY key;
        RUN_INFO result;
    };
    // Outside an edit the knob and arrows are left to the caller, while digits, the sign, KEY_NONE
    // and F2 are reported as handled. None of them may change the value, move the cursor or start
    // an edit, which is checked after the loop.
    const Case cases[] = {{KEY_KNOB_UP, RUN_NOT_HANDLED}, {KEY_KNOB_DOWN, RUN_NOT_HANDLED},
                          {KEY_LEFT, RUN_NOT_HANDLED},    {KEY_RIGHT, RUN_NOT_HANDLED},
                          {KEY_3, RUN_OK},                {KEY_SIGN, RUN_OK},
                          {KEY_NONE, RUN_OK},             {KEY_SINE, RUN_NOT_HANDLED},
                          {KEY_F2, RUN_OK}};
    for (const Case& c : cases) EXPECT_EQ(item.Onkey(c.key, 1), c.result) << c.key;
    EXPECT_EQ(v, 5);
    EXPECT_EQ(item.GetData()->Cur(), cursor);
    EXPECT_FALSE(item.GetData()->IsActive());
    EXPECT_EQ(item.Onkey(KEY_OK, 1), RUN_OK);
    EXPECT_TRUE(item.GetData()->IsActive());
    EXPECT_EQ(item.Onkey(KEY_OK, 1), RUN_OK);
    EXPECT_FALSE(item.GetData()->IsActive());
}

TEST_F(IntItem, OutsideValuesAreClampedAndReportedWithFive) {
    int v = 20000;
    CParamNum rate(CH1, nullptr, v, UINT_NUM_FREQUENCY, 10000, 1000000, 10, 1, 0);
    struct Case {
        double in;
        int stored;
        RUN_INFO result;
    };
    // The fraction is cut, not rounded: 123456.9 gives 123456. Several rows lie far outside the
    // range of int, so the limits have to be applied while the value is still a double; converting
    // first would be undefined behaviour.
    const Case viaUnit[] = {{5, 10000, RUN_OUT_OF_RANGE},      {123456.9, 123456, RUN_OK},
                            {-123456.9, 10000, RUN_OUT_OF_RANGE}, {1e12, 1000000, RUN_OUT_OF_RANGE},
                            {-1e300, 10000, RUN_OUT_OF_RANGE},    {double(INT_MAX) + 10, 1000000, RUN_OUT_OF_RANGE}};
    for (const Case& c : viaUnit) {
        rate.GetData()->SetActive(true);
        EXPECT_EQ(rate.SetValueAndUint(UINT_FREQUENCY, c.in), c.result) << c.in;
        EXPECT_EQ(v, c.stored) << c.in;
        // The edit ends for each row, including the one whose value is in range.
        EXPECT_FALSE(rate.GetData()->IsActive());
    }
    EXPECT_EQ(rate.SetValue(5), RUN_OUT_OF_RANGE);
    EXPECT_EQ(v, 10000);
    // The clamped value 10000 has its top digit at 10^4, hence cursor 4.
    EXPECT_EQ(rate.GetData()->Cur(), 4);  // the new value's top digit
}

TEST_F(IntItem, TextValuesAreClampedInPlace) {
    int v = 20000;
    CParamNum rate(CH1, nullptr, v, UINT_NUM_FREQUENCY, 10000, 1000000, 10, 1, 0);
    struct Case {
        const char* text;
        int stored;
        RUN_INFO result;
    };
    // Text without a number reads as 0 and is then raised to the lower limit, so "abc" stores
    // 10000 instead of being refused.
    const Case cases[] = {{"5000000", 1000000, RUN_OUT_OF_RANGE},
                          {"123456.9", 123456, RUN_OK},
                          {"1e30", 1000000, RUN_OUT_OF_RANGE},
                          {"abc", 10000, RUN_OUT_OF_RANGE}};
    for (const Case& c : cases) {
        rate.GetData()->SetActive(true);
        // SetValue wants a writable char*, so the constant text is copied into a buffer first.
        char buf[32];
        std::snprintf(buf, sizeof buf, "%s", c.text);
        EXPECT_EQ(rate.SetValue(buf), c.result) << c.text;
        EXPECT_EQ(v, c.stored) << c.text;
        EXPECT_FALSE(rate.GetData()->IsActive());
    }
    EXPECT_EQ(rate.SetValue(static_cast<char*>(nullptr)), RUN_NULL_PTR);
}

TEST_F(IntItem, ValuesThatAreNotFiniteAreRefused) {
    int v = 20000;
    CParamNum rate(CH1, nullptr, v, UINT_NUM_FREQUENCY, 10000, 1000000, 10, 1, 0);
    EXPECT_EQ(rate.SetValueAndUint(UINT_FREQUENCY, NAN), RUN_INVALID);
    // Infinity is refused outright, whereas a finite value of any size, such as 1e300, is clamped.
    // The setting must still hold its old 20000 at the end.
    EXPECT_EQ(rate.SetValueAndUint(UINT_FREQUENCY, HUGE_VAL), RUN_INVALID);
    char inf[] = "inf", nan[] = "nan";
    EXPECT_EQ(rate.SetValue(inf), RUN_INVALID);
    EXPECT_EQ(rate.SetValue(nan), RUN_INVALID);
    EXPECT_EQ(v, 20000);
}

TEST_F(IntItem, WrongKindsOfValueGiveThree) {
    int v = 7;
    CParamNum item(CH1, nullptr, v, UINT_NUMBER, 1, 16, 10, 1, 0);
    double d = 1.5;
    // The double overload is refused rather than truncated, so 2.5 does not turn into 2. Reading
    // through the double reference leaves the caller's variable as it was.
    EXPECT_EQ(item.SetValue(2.5), RUN_TYPE_ERR);
    EXPECT_EQ(item.GetValue(d), RUN_TYPE_ERR);
    EXPECT_EQ(item.CheckRange(d), RUN_TYPE_ERR);
    EXPECT_EQ(d, 1.5);
    EXPECT_EQ(v, 7);
    EXPECT_EQ(item.Add(nullptr, 0), RUN_METHOD_ERR);
    EXPECT_EQ(item.Remove(), RUN_METHOD_ERR);
    EXPECT_EQ(item.IntValue(), 7);
    EXPECT_EQ(item.DoubleValue(), 0.0);
}

TEST_F(IntItem, RangeCheckOfTheSetting) {
    int v = 40;
    CParamNum item(CH1, nullptr, v, UINT_NUMBER, 1, 16, 10, 1, 0);
    // Without an argument CheckRange repairs the bound setting itself: 40 becomes 16, and the
    // cursor moves to the tens. The second call finds nothing left to do and returns RUN_OK.
    EXPECT_EQ(item.CheckRange(), RUN_OUT_OF_RANGE);
    EXPECT_EQ(v, 16);
    EXPECT_EQ(item.GetData()->Cur(), 1);
    EXPECT_EQ(item.CheckRange(), RUN_OK);
    int local = -3;
    // With an argument it repairs the caller's variable instead, here -3 up to the lower limit 1.
    EXPECT_EQ(item.CheckRange(local), RUN_OUT_OF_RANGE);
    EXPECT_EQ(local, 1);
}

TEST_F(IntItem, FreshItem) {
    int v = 250;
    CParamNum item(CH2, nullptr, v, UINT_OHM, 1, 1000, 10, 1, 0);
    EXPECT_EQ(item.GetMenuType(), MenuTypes(MT_INT));
    EXPECT_EQ(item.CellID(), 0);
    EXPECT_TRUE(item.IsNumber());
    // 250 has its top digit in the hundreds, so a new item starts with the cursor at 2.
    EXPECT_EQ(item.GetData()->Cur(), 2);
    UintType t = UINT_NONE;
    EXPECT_EQ(item.GetDispMode(t), RUN_OK);
    EXPECT_EQ(t, UINT_OHM);
    EXPECT_EQ(item.GetParamStr(), QString::fromUtf8("250 \u03a9"));
}

TEST_F(IntItem, ValueFieldTextOfABitMask) {
    QWidget host;
    MyLineEdit field(&host);
    int mask = 5;
    // With base 2 and an upper limit of 0x7fff the value is shown as 15 binary digits in groups of
    // four from the right, so 5 ends in 0101.
    CParamNum item(CH1, Text(4, "Mask", "User Mask"), mask, UINT_NUMBER, 0, 0x7fff, 2, 1, 0);
    item.ShowParam(&field, 0, nullptr);
    EXPECT_EQ(field.Label(), "User Mask");
    EXPECT_EQ(field.Text(), "X000,0000,0000,0101");
    EXPECT_EQ(field.SpanLength(), 0);
    item.GetData()->SetActive(true);
    item.GetData()->MoveCurAt(0);
    // A caption that is not null replaces the item's own name as the label.
    item.ShowParam(&field, 1, "Bits");
    EXPECT_EQ(field.Label(), "Bits");
    // The field text is 19 characters long with its leading X and the commas, so bit 0 stands at
    // index 18. GetParamStr gives the same digits without the X.
    EXPECT_EQ(field.SpanStart(), 18);
    EXPECT_EQ(field.SpanLength(), 1);
    EXPECT_EQ(item.GetParamStr(), "000,0000,0000,0101");
    // Drawing is not free of side effects: with 0 as the second argument it also ends an edit in
    // progress.
    item.ShowParam(&field, 0, nullptr);  // drawn unfocused: the edit ends
    EXPECT_FALSE(item.GetData()->IsActive());
}

}  // namespace
