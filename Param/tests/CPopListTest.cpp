#include "Param/menu/CDirectory.h"
#include "Param/items/CMyStr.h"
#include "Param/items/CNullButton.h"
#include "Param/items/CParamLabel.h"
#include "Param/items/CParamStr.h"
#include "Param/dialogs/CPopList.h"
#include "Param/tests/DialogFixture.h"

#include <memory>

namespace {

const char* const kNames[] = {"Sine", "Square", "Ramp", "Pulse", "Noise", "Arb", "DC", "Harm",
                              "AM",   "FM",     "PM",   "ASK",   "FSK",   "PSK"};

class PopListTest : public DialogTest {
protected:
    QVector<CMyStr*> Entries(int n) {
        QVector<CMyStr*> v;
        for (int i = 0; i < n; ++i) {
            own_.push_back(std::make_unique<CMyStr>(const_cast<const char**>(&kNames[i]), i, false));
            v.append(own_.back().get());
        }
        return v;
    }
    // Opens a list through the choice items' seam with a key script.
    int Run(int n, int start, int cell, std::vector<int> keys, std::function<void()> look = nullptr) {
        QVector<CMyStr*> v = Entries(n);
        std::vector<Step> steps{Look([this, look] {
            EXPECT_TRUE(bool(ui_->KeyFilter));
            EXPECT_FALSE(bool(ui_->MenuFilter));
            if (look) look();
        })};
        for (int k : keys) steps.push_back(Key(k));
        Script(steps);
        const int chosen = CPopList::Open(ui_.get(), start, cell, v);
        EXPECT_FALSE(bool(ui_->KeyFilter));
        return chosen;
    }
    std::vector<std::unique_ptr<CMyStr>> own_;
};

}  // namespace

TEST_F(PopListTest, KeyScripts) {
    struct Case {
        int n, start, cell;
        std::vector<int> keys;
        int chosen;
    } cases[] = {
        {5, 4, 2, {64, 62}, 0},          // knob past the last entry wraps
        {5, 0, 2, {63, 62}, 4},          // and back before the first
        {5, 1, 2, {2, 2, 62}, 3},        // its own soft key steps and stays open
        {5, 1, 2, {2, 3}, 1},            // another soft key cancels
        {5, 1, 2, {56, 50}, 2},          // digit 8 is past the list; 2 chooses
        {12, 0, 0, {58}, 10},            // point and sign choose rows 10 and 11
        {12, 0, 0, {59}, 11},
        {5, 3, 0, {64, 93}, 3},          // a remote refresh cancels
        {5, 9, 0, {62}, 0},              // an opening index past the list starts on 0
        {5, -1, 0, {62}, 0},             // so does one before it: OK picks the first entry
        {5, -1, 0, {1}, -1},             // and a cancel gives the opening index back
        {5, 9, 0, {93}, 9},
        {14, 0, 1, {63, 63, 62}, 12},    // rows past the prefixes are reached by the knob
        {0, 0, 1, {63, 64, 1, 50, 62}, 0},  // an empty list keeps its index in range
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.n, c.start, c.cell, c.keys), c.chosen) << c.n << "/" << c.start << " keys " << c.keys.size();
    }
}

TEST_F(PopListTest, OpensBesideItsSoftKeyDownOrUp) {
    QVector<CMyStr*> v = Entries(5);
    CPopList down(ui_.get(), 0, 0, v);
    EXPECT_EQ(down.geometry().topLeft(), QPoint(679 - down.width(), 105));
    EXPECT_EQ(down.height(), 52 + 18 * 4);
    CPopList up(ui_.get(), 0, 5, v);
    EXPECT_EQ(up.geometry().bottom() + 1, 460);
    EXPECT_EQ(up.geometry().right() + 1, 679);
}

TEST_F(PopListTest, ChoiceItemOpensItsListAndStoresTheChoice) {
    int index = 0;
    CParamStr choice(CH1, Text(1, "Wave"), index, 3, CLan::TStr(LAN_INDEX(1)), CLan::TStr(LAN_INDEX(2)),
                     CLan::TStr(LAN_INDEX(3)));
    choice.SetID(8, -1);
    QRect place;
    Script({Look([&] {
                CPopList* list = Shown<CPopList>();
                ASSERT_NE(list, nullptr);
                place = list->geometry();
                Shot("dialog-poplist.png");
            }),
            Key(50)});
    choice.Onkey(KEY_F3, 1);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(place.top(), 105 + 71 * 2) << "cell 8 opens at row 2";
    EXPECT_FALSE(bool(ui_->KeyFilter));
}

TEST_F(PopListTest, DirectoryMenuListsItsChildrenSkippingBlanks) {
    CDirectory harmonic(CH1, Text(2, "Type"), MT_DIRMENU, nullptr);
    CParamLabel odd(CH1, Text(3, "Odd"), 0), even(CH1, Text(4, "Even"), 0), all(CH1, Text(5, "All"), 0);
    CNullButton blank;
    for (CParam* c : std::vector<CParam*>{&odd, &blank, &even, &all}) harmonic.Add(c, -1);
    CDirectory menu(CH1, Text(6, "Harmonic"), MT_DIR, nullptr);
    menu.Add(&harmonic, -1);
    menu.enter(1);
    Script({Look([&] { EXPECT_EQ(Shown<CPopList>()->Count(), 3); }), Key(64), Key(62)});
    EXPECT_EQ(menu.Onkey(KEY_F1, 1), RUN_OK);
    EXPECT_EQ(harmonic.Sel(), 1);
}
