/*
 * Tests the number entry dialog by feeding it key codes. Enter goes the whole way: the first key
 * reaches a menu's value item, which opens the dialog, a queued script presses the rest, and the
 * item's setting shows what was stored. Type skips the menu, calls Operation on a dialog directly
 * and reads the result with GetStr. In both, codes 48 to 57 stand for digits and 0 to 4 for unit
 * keys, which can end the entry with a scaled value or a preset.
 */
#include "Param/menu/CDirectory.h"
#include "Param/dialogs/CInputDialog.h"
#include "Param/data/CDataDouble.h"
#include "Param/data/CDataNum.h"
#include "Param/items/CParamDouble.h"
#include "Param/menu/MenuRegistry.h"
#include "Param/tests/DialogFixture.h"

#include <cfloat>

namespace {

class InputDialogTest : public DialogTest {
protected:
    // Types the keys into a directory's value item, which opens the dialog
    // with the first key; returns the setting afterwards.
    double Enter(UintType unit, double start, double min, double max, std::vector<int> keys,
                 std::function<void()> look = nullptr) {
        double setting = start;
        CParamDouble item(CH1, Text(1, "Freq", "Freq"), setting, unit, 12, min, max, 1e-6);
        CDirectory menu(CH1, Text(2, "Sine"), MT_DIR, nullptr);
        menu.Add(&item, 0);
        menu.enter(1);
        // Runs while the dialog is open: both filters must be set then and gone once Onkey has
        // returned.
        std::vector<Step> steps{Look([this, look] {
            EXPECT_TRUE(bool(ui_->KeyFilter));
            EXPECT_TRUE(bool(ui_->MenuFilter));
            if (look) look();
        })};
        // Starts at the second key, because menu.Onkey below sends the first, which both opens the
        // dialog and types.
        for (size_t i = 1; i < keys.size(); ++i) steps.push_back(Key(keys[i]));
        Script(steps);
        menu.Onkey(KBD_KEY(keys[0]), 1);
        EXPECT_FALSE(bool(ui_->KeyFilter));
        EXPECT_FALSE(bool(ui_->MenuFilter));
        return setting;
    }
};

}  // namespace

TEST_F(InputDialogTest, KeyScripts) {
    struct Case {
        UintType unit;
        std::vector<int> keys;
        double value;
    } cases[] = {
        {UINT_FREQUENCY, {49, 50, 58, 53, 3}, 12500},       // 12.5 kHz in Hz
        {UINT_FREQUENCY, {49, 58, 58, 53, 2}, 1.5},         // a second point is refused
        {UINT_FREQUENCY, {49, 50, 61, 55, 2}, 17},          // left deletes the last digit
        {UINT_FREQUENCY, {49, 50, 5}, 777},                 // F6 keeps the value
        {UINT_FREQUENCY, {49, 62}, 777},                    // and so does OK
        {UINT_FREQUENCY, {49, 63, 64, 93, 60, 2}, 1},       // knob, refresh and right do nothing
        {UINT_RATIO, {49, 2}, 50},                     // a preset row ignores the typed text
        {UINT_RATIO, {51, 0}, 3},
    };
    // The accepted results all differ from 777, so a case that expects 777 proves that nothing was
    // stored. In the first row the text 12.5 and unit key 3 give 12.5 * 1000 = 12500.
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(Enter(c.unit, 777, 0, 1e8, c.keys), c.value) << c.keys.size();
}

TEST_F(InputDialogTest, SignTogglesALeadingMinus) {
    // The three sign keys turn 2 into -2, 2 and -2 again.
    EXPECT_DOUBLE_EQ(Enter(UINT_VOLTAGE, 0, -10, 10, {50, 59, 59, 59, 1}), -2);
}

TEST_F(InputDialogTest, ShowsTitleRangeAndUnitKeysAtItsPlace) {
    QRect place;
    Enter(UINT_FREQUENCY, 1000, 0, 1e8, {49, 2}, [&] {
        CInputDialog* d = Shown<CInputDialog>();
        ASSERT_NE(d, nullptr);
        // Taken while the dialog is up, since it has closed by the time Enter returns.
        place = d->geometry();
        EXPECT_EQ(d->Text(), "1");
        EXPECT_FALSE(d->hasFocus());
        Shot("dialog-input.png");
    });
    // Centred in an area of 679 by 480 and moved down by 14: x is 79 / 2 = 39 and y is 178 + 14 =
    // 192.
    EXPECT_EQ(place, QRect((679 - 600) / 2, (480 - 124) / 2 + 14, 600, 124));
}

namespace {

struct Accepted {
    bool ok;
    double value;
    int unit;
};

// The keys applied straight to a dialog on the holder, as its key filter
// gets them; what the dialog accepted afterwards.
Accepted Type(CData& data, std::vector<int> keys) {
    QByteArray title("Please input :");
    CInputDialog dialog(MenuRegistry::MainUI(), data, title);
    for (int key : keys) dialog.Operation(0, KBD_KEY(key));
    // A refused entry overwrites this with DBL_MIN, so -1 in a result would mean that GetStr wrote
    // nothing.
    double value = -1;
    const bool ok = dialog.GetStr(value);
    return {ok, value, dialog.SelUint};
}

}  // namespace

TEST_F(InputDialogTest, UnitKeysByRadixAndRow) {
    CDataNum ohm(UINT_OHM, 1, 1000, 10, 1);
    // Binary text fills the digits from the left: 101 in 8 digits is 10100000, or 160, and a lone
    // 1 is 10000000, or 128. Hexadecimal text is read as it stands, so 10 is 16.
    CDataNum mask(UINT_NUMBER, 0, 255, 2, 1);  // 8 binary digits
    CDataNum hex(UINT_NUMBER, 0, 255, 16, 1);
    CDataNum plain(UINT_NUMBER, 0, 1000, 10, 1);
    // This unit type has no table of unit keys, so none of the keys 0 to 4 ends the entry and
    // GetStr returns false.
    CDataNum unitless(UintType(12), 0, 1000, 10, 1);
    CDataDouble freq(UINT_FREQUENCY, 12, 1e-6, 60e6, 1e-6, false);
    CDataDouble ratio(UINT_RATIO, 6, 0.001, 99.999, 0.001, false);
    struct Case {
        const char* what;
        CData* data;
        std::vector<int> keys;
        Accepted want;
    } cases[] = {
        {"HighZ preset", &ohm, {53, 4}, {true, 1000, UINT_OHM}},
        {"kOhm row", &ohm, {50, 1}, {true, 2000, UINT_OHM}},
        {"75 Ohm preset", &ohm, {50, 3}, {true, 75, UINT_OHM}},
        {"empty field", &freq, {2}, {true, 0, UINT_FREQUENCY}},
        {"typed ratio", &ratio, {55, 0}, {true, 7, UINT_RATIO}},
        {"binary 101 of 8 digits", &mask, {49, 48, 49, 0}, {true, 160, UINT_NUMBER}},
        {"binary refuses other digits", &mask, {50, 49, 0}, {true, 128, UINT_NUMBER}},
        {"hexadecimal 10", &hex, {49, 48, 0}, {true, 16, UINT_NUMBER}},
        {"row without label", &plain, {49, 1}, {false, DBL_MIN, -1}},
        {"row past the table", &plain, {49, 4}, {false, DBL_MIN, -1}},
        {"no unit table", &unitless, {49, 0, 1, 2, 3, 4}, {false, DBL_MIN, -1}},
    };
    for (const Case& c : cases) {
        const Accepted got = Type(*c.data, c.keys);
        EXPECT_EQ(got.ok, c.want.ok) << c.what;
        EXPECT_DOUBLE_EQ(got.value, c.want.value) << c.what;
        EXPECT_EQ(got.unit, c.want.unit) << c.what;
    }
}

TEST_F(InputDialogTest, SignKeyOnlyForValuesThatMayGoNegative) {
    CDataDouble positive(UINT_FREQUENCY, 12, 1e-6, 60e6, 1e-6, false);
    CDataDouble signedAmp(UINT_DBM, 5, -40, 20, 0.001, true);
    // The frequency ignores the sign key and reads 5. Here the minus goes in front of the digit
    // typed before it, which gives -5.
    EXPECT_DOUBLE_EQ(Type(positive, {59, 53, 2}).value, 5);
    EXPECT_DOUBLE_EQ(Type(signedAmp, {53, 59, 4}).value, -5);
    EXPECT_EQ(Type(signedAmp, {53, 59, 4}).unit, UINT_DBM);
}
