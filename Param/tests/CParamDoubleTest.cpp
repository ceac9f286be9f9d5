// Floating-point item: knob, OK, clamping, refusal of values not finite.
#include "ItemFixture.h"
#include "Param/items/CParamDouble.h"
#include "Param/fields/MyLineEdit.h"

#include <QWidget>
#include <cmath>

namespace {

class DoubleItem : public ItemTest {
protected:
    void SetUp() override {
        ItemTest::SetUp();  // the store is cleared here: the slots are filled again
        Text(24, "Freq", "Frequency");
    }
    double freq = 1000;
    CParamDouble item{CH1, Text(24, "Freq", "Frequency"), freq, UINT_FREQUENCY, 12, 1e-6, 60e6, 1e-6};
};

TEST_F(DoubleItem, OutsideValuesAreClampedAndReportedWithFive) {
    struct Case {
        double in;
        double stored;
        RUN_INFO result;
        bool stillEditing;
    };
    const Case cases[] = {{70e6, 60e6, RUN_OUT_OF_RANGE, false},
                          {2000, 2000, RUN_OK, true},
                          {-5, 1e-6, RUN_OUT_OF_RANGE, false},
                          {0, 1e-6, RUN_OUT_OF_RANGE, false},
                          {1e300, 60e6, RUN_OUT_OF_RANGE, false}};
    for (const Case& c : cases) {
        // The edit is switched on again for each row, so a false afterwards can only come from
        // this SetValue. A value in range leaves the edit open, a clamped one ends it.
        item.GetData()->SetActive(true);
        EXPECT_EQ(item.SetValue(c.in), c.result) << c.in;
        EXPECT_EQ(freq, c.stored) << c.in;
        EXPECT_EQ(item.GetData()->IsActive(), c.stillEditing) << c.in;
        // The cursor is expected on the top digit of the value stored, not of the value passed in.
        EXPECT_EQ(item.GetData()->Cur(), item.GetData()->CurMaxBit(c.stored));
    }
    EXPECT_EQ(item.SetValueAndUint(UINT_PERIOD, 500), RUN_OK);  // the unit is not this item's business
    EXPECT_EQ(freq, 500);
}

TEST_F(DoubleItem, ValuesThatAreNotFiniteNeverReachTheSetting) {
    // NAN has type float, and the list needs a single element type, hence the cast.
    for (double bad : {double(NAN), HUGE_VAL, -HUGE_VAL}) {
        EXPECT_EQ(item.SetValue(bad), RUN_INVALID);
        EXPECT_EQ(item.SetValueAndUint(UINT_FREQUENCY, bad), RUN_INVALID);
        EXPECT_EQ(freq, 1000);
    }
    // SetValue takes a char*, so the texts must be writable arrays rather than literals.
    char inf[] = "inf", nan[] = "-nan";
    EXPECT_EQ(item.SetValue(inf), RUN_INVALID);
    EXPECT_EQ(item.SetValue(nan), RUN_INVALID);
    EXPECT_EQ(freq, 1000);
    EXPECT_EQ(item.SetValue(static_cast<char*>(nullptr)), RUN_NULL_PTR);
    double local = NAN;
    // Here NaN is replaced by the lower limit; only the calls that set a value refuse it and leave
    // the setting alone.
    EXPECT_EQ(item.CheckRange(local), RUN_OUT_OF_RANGE);
    EXPECT_EQ(local, 1e-6);
}

TEST_F(DoubleItem, TextValuesAreClampedInPlaceAndEndTheEdit) {
    char high[] = "9e9", fine[] = "12.5";
    item.GetData()->SetActive(true);
    EXPECT_EQ(item.SetValue(high), RUN_OUT_OF_RANGE);
    EXPECT_EQ(freq, 60e6);
    item.GetData()->SetActive(true);
    // Text ends the edit even when the value is in range, unlike the double overload, which keeps
    // it open.
    EXPECT_EQ(item.SetValue(fine), RUN_OK);
    EXPECT_EQ(freq, 12.5);
    EXPECT_FALSE(item.GetData()->IsActive());
}

TEST_F(DoubleItem, KnobUsesTheRepeatCount) {
    EXPECT_EQ(item.Onkey(KEY_KNOB_UP, 3), RUN_NOT_HANDLED);  // not editing: the group moves on
    EXPECT_EQ(freq, 1000);
    EXPECT_EQ(item.Onkey(KEY_OK, 1), RUN_OK);
    // The cursor counts powers of ten: 1000 has its top digit at 3, so three steps up add 3 * 1000
    // and give 4000.
    EXPECT_EQ(item.GetData()->Cur(), 3);
    EXPECT_EQ(item.Onkey(KEY_KNOB_UP, 3), RUN_OK);
    EXPECT_EQ(freq, 4000);
    // A knob turn off the range is dropped rather than clamped: 4000 - 5 * 1000 would be negative,
    // and the value stays at 4000.
    EXPECT_EQ(item.Onkey(KEY_KNOB_DOWN, 5), RUN_OK);  // -1000: refused
    EXPECT_EQ(freq, 4000);
    EXPECT_EQ(item.Onkey(KEY_LEFT, 1), RUN_OK);
    EXPECT_EQ(item.GetData()->Cur(), 4);
    EXPECT_EQ(item.Onkey(KEY_RIGHT, 1), RUN_OK);
    EXPECT_EQ(item.GetData()->Cur(), 3);
    // ChangeValue takes signed steps at the cursor: with the cursor back at 3, -2 takes 2000 off
    // 4000.
    EXPECT_EQ(item.ChangeValue(-2), RUN_OK);
    EXPECT_EQ(freq, 2000);
}

TEST_F(DoubleItem, OkEndsTheEditAndBringsTheCursorDownToTheValue) {
    item.Onkey(KEY_OK, 1);
    // Position 7 lies above the top digit of 1000. Ending the edit has to bring the cursor back to
    // 3, or the next edit would start on a leading blank.
    item.GetData()->MoveCurAt(7);
    EXPECT_EQ(item.Onkey(KEY_OK, 1), RUN_OK);
    EXPECT_FALSE(item.GetData()->IsActive());
    EXPECT_EQ(item.GetData()->Cur(), 3);
}

TEST_F(DoubleItem, OtherKeys) {
    // Digit, dot and sign keys are swallowed although they change nothing here, and so is
    // KEY_NONE. The keys of the next row are passed on.
    for (KBD_KEY key : {KEY_0, KEY_DOT, KEY_SIGN, KEY_NONE}) EXPECT_EQ(item.Onkey(key, 1), RUN_OK) << key;
    for (KBD_KEY key : {KEY_SINE, KEY_PAGE, KEY_IDLE}) EXPECT_EQ(item.Onkey(key, 1), RUN_NOT_HANDLED) << key;
}

TEST_F(DoubleItem, WrongKindsOfValueGiveThree) {
    int n = 9;
    EXPECT_EQ(item.GetValue(n), RUN_TYPE_ERR);
    EXPECT_EQ(n, 9);
    EXPECT_EQ(item.SetValue(5), RUN_TYPE_ERR);
    EXPECT_EQ(item.CheckRange(n), RUN_TYPE_ERR);
    EXPECT_EQ(freq, 1000);
    EXPECT_EQ(item.Add(nullptr, 0), RUN_METHOD_ERR);
    EXPECT_EQ(item.DoubleValue(), 1000);
    // The integer reader gives 0 on this item, not a truncated 1000.
    EXPECT_EQ(item.IntValue(), 0);
}

TEST_F(DoubleItem, ValueFieldText) {
    QWidget host;
    MyLineEdit field(&host);
    item.ShowParam(&field, 0, "ignored");
    // The caption passed in is not used: the field shows the long name of the item's text.
    EXPECT_EQ(field.Label(), "Frequency");
    EXPECT_EQ(field.Text(), "1.000,000,000 kHz");
    EXPECT_EQ(field.SpanLength(), 0);
    item.Onkey(KEY_OK, 1);
    // The text has nine decimals of a kilohertz, so its last digit is the 1e-6 Hz place, cursor
    // -6. One step further right lies the unit.
    item.GetData()->MoveCurAt(-6);
    item.Onkey(KEY_RIGHT, 1);  // the unit position
    item.ShowParam(&field, 1, nullptr);
    // "1.000,000,000 " takes 14 characters, so the marked span starts at index 14 and covers the
    // three letters of kHz.
    EXPECT_EQ(field.SpanStart(), 14);
    EXPECT_EQ(field.SpanLength(), 3);
    EXPECT_EQ(item.GetParamStr(), "1.000,000,000 kHz");
    EXPECT_TRUE(item.GetData()->IsActive());
}

TEST_F(DoubleItem, FreshItemAndRebinding) {
    EXPECT_EQ(item.GetMenuType(), MenuTypes(MT_FLOAT));
    EXPECT_EQ(item.CellID(), 0);
    UintType t = UINT_NONE;
    item.GetDispMode(t);
    EXPECT_EQ(t, UINT_FREQUENCY);
    double other = 5;
    // After rebinding, the item reads the new variable, which must therefore outlive its use by
    // the item.
    item.SetDataHand(&other);
    EXPECT_EQ(item.DoubleValue(), 5);
}

}  // namespace
