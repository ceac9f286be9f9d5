#include "Param/CDirectory.h"
#include "Param/CInputDialog.h"
#include "Param/CParamDouble.h"
#include "Param/tests/DialogFixture.h"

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
        std::vector<Step> steps{Look([this, look] {
            EXPECT_TRUE(bool(ui_->KeyFilter));
            EXPECT_TRUE(bool(ui_->MenuFilter));
            if (look) look();
        })};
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
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(Enter(c.unit, 777, 0, 1e8, c.keys), c.value) << c.keys.size();
}

TEST_F(InputDialogTest, SignTogglesALeadingMinus) {
    EXPECT_DOUBLE_EQ(Enter(UINT_VOLTAGE, 0, -10, 10, {50, 59, 59, 59, 1}), -2);
}

TEST_F(InputDialogTest, ShowsTitleRangeAndUnitKeysAtItsPlace) {
    QRect place;
    Enter(UINT_FREQUENCY, 1000, 0, 1e8, {49, 2}, [&] {
        CInputDialog* d = Shown<CInputDialog>();
        ASSERT_NE(d, nullptr);
        place = d->geometry();
        EXPECT_EQ(d->Text(), "1");
        EXPECT_FALSE(d->hasFocus());
        Shot("dialog-input.png");
    });
    EXPECT_EQ(place, QRect((679 - 400) / 2, (480 - 124) / 2 + 14, 400, 124));
}
