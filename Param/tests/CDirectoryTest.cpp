/*
 * Sends key presses to a menu and checks where its selection, page and focus end up and which
 * message box appears. A test usually fills a directory with plain items, enters it, passes keys
 * to Onkey and reads the state back. Items and menus that answer with fixed codes replace real
 * values where the prompt matters. The active menu and active item are static, so tests that build
 * menus in a loop clear them before the objects go.
 */
#include "Param/menu/CDirectory.h"
#include "Param/dialogs/CInputDialog.h"
#include "Param/items/CNullButton.h"
#include "Param/items/CParamLabel.h"
#include "Param/items/CParamStr.h"
#include "Param/menu/MenuRegistry.h"
#include "Param/tests/DialogFixture.h"

#include <QLabel>
#include <memory>

namespace {

// An item whose soft key answers with a fixed code.
class CodeItem : public CParamLabel {
public:
    CodeItem(const _MenuTEXT* t, RUN_INFO code) : CParamLabel(CH1, t, 0), code(code) {}
    // Soft keys do not reach the label's own handling, so the fixed code is what the directory
    // gets to see.
    RUN_INFO Onkey(KBD_KEY key, int n) override { return IsSoftKey(key) ? code : CParamLabel::Onkey(key, n); }
    RUN_INFO code;
};

// A menu whose range check answers with a fixed code.
class CheckedDir : public CDirectory {
public:
    CheckedDir(const _MenuTEXT* t) : CDirectory(CH1, t, MT_DIR, nullptr) {}
    RUN_INFO CheckRange() override { return check; }
    RUN_INFO check = RUN_OK;
};

class DirectoryTest : public DialogTest {
protected:
    // The directory is handed plain pointers while items_ owns the items, so items_ must not be
    // cleared while d is still used. Pages have six cells, hence i % 6.
    void Fill(CDirectory& d, int n) {
        for (int i = 0; i < n; ++i) {
            items_.push_back(std::make_unique<CParamLabel>(CH1, Text(10 + i, "Item"), 0));
            d.Add(items_.back().get(), i % 6);
        }
    }
    // The message of the box a key shows, or "" when it shows none.
    QString Prompt(CDirectory& d, KBD_KEY key) {
        QString shown;
        // Queued before the key is sent, because a box that waits for its answer inside Onkey
        // would keep the code after that call from running. The callback collects the label texts,
        // each followed by a bar, and closes the box with F2.
        QTimer::singleShot(0, ui_.get(), [&] {
            if (CMessageBox* box = Shown<CMessageBox>()) {
                for (QLabel* l : box->findChildren<QLabel*>()) shown += l->text() + "|";
                Press(KEY_F2);
            }
        });
        d.Onkey(key, 1);
        // When no box came up the timer may still be pending; it has to fire here, since its
        // callback refers to the local shown.
        QApplication::processEvents();
        return shown;
    }
    std::vector<std::unique_ptr<CParamLabel>> items_;
};

}  // namespace

// Thirteen children make pages starting at 0, 6 and 12, then the key wraps to 0. With twelve it
// wraps after 6, as a page at 12 would have no children. With six or fewer the key is still taken,
// but the page stays at 0.
TEST_F(DirectoryTest, PageKeyTurnsPagesAndNeverLandsOnAnEmptyPage) {
    struct Case {
        int children;
        std::vector<int> starts;  // page start after each press of key 83
    } cases[] = {{13, {6, 12, 0, 6}}, {12, {6, 0, 6}}, {8, {6, 0}}, {6, {0, 0}}, {5, {0}}};
    for (const Case& c : cases) {
        CDirectory d(CH1, Text(1, "Menu"), MT_DIR, nullptr);
        Fill(d, c.children);
        d.enter(1);
        for (int start : c.starts) {
            EXPECT_EQ(d.Onkey(KEY_PAGE, 1), RUN_OK);
            EXPECT_EQ(d.PageStart(), start) << c.children;
            EXPECT_EQ(d.Sel(), start) << c.children;
            EXPECT_LT(d.PageStart(), d.Size());
            if (c.children > 6) {
                EXPECT_EQ(CParam::ActiveParam, d[start]);
            }
        }
    }
}

// The index wraps at both ends, 12 to 0 and back, and the page start follows it. Turning down
// raises the index.
TEST_F(DirectoryTest, KnobMovesTheSelectionAcrossPagesAndWraps) {
    CDirectory d(CH1, Text(1, "Menu"), MT_DIR, nullptr);
    Fill(d, 13);
    d.enter(1);
    d.Sel(5);
    d.Onkey(KEY_KNOB_DOWN, 1);
    EXPECT_EQ(d.Sel(), 6);
    EXPECT_EQ(d.PageStart(), 6);
    d.Sel(12);
    d.Onkey(KEY_KNOB_DOWN, 1);
    EXPECT_EQ(d.Sel(), 0);
    EXPECT_EQ(d.PageStart(), 0);
    d.Onkey(KEY_KNOB_UP, 1);
    EXPECT_EQ(d.Sel(), 12);
}

TEST_F(DirectoryTest, BlankCellsAreNeitherSelectedNorPrompted) {
    CNullButton blank;
    CParamLabel a(CH1, Text(2, "A"), 0);
    CheckedDir d(Text(1, "Menu"));
    d.Add(&blank, -1);
    d.Add(&a, -1);
    d.Add(&a, -1);
    d.enter(1);
    // A failing range check is set on purpose: if the blank key got as far as the check, a prompt
    // would appear.
    d.check = RUN_OUT_OF_RANGE;
    d.Sel(2);
    EXPECT_EQ(Prompt(d, KEY_F1), "") << "a blank soft key returns at once";
    d.check = RUN_OK;
    // One step on from child 2 of three wraps to child 0, which is blank, so the selection stays.
    d.ShiftPosition(1);
    EXPECT_EQ(d.Sel(), 2) << "does not move onto a blank child 0";
}

// The item's own code comes first: a type error hides the limited-waveform result of the range
// check. The check decides when the item answers RUN_OK or RUN_NOT_HANDLED, and if it gives one of
// those as well, no box appears.
TEST_F(DirectoryTest, APositiveResultShowsItsPromptElseTheRangeCheck) {
    struct Case {
        RUN_INFO itemCode, check;
        const char* prompt;
    } cases[] = {
        {RUN_OUT_OF_RANGE, RUN_OK, "Message|The set Value is out of range.|"},
        {RUN_TYPE_ERR, RUN_WAVE_LIMITED, "Message|Data type error.|"},
        {RUN_OK, RUN_WAVE_LIMITED, "Message|Waveform is limited.|"},
        {RUN_NOT_HANDLED, RUN_FILE_ERR, "Message|The file data or parameter errors.|"},
        {RUN_OK, RUN_OK, ""},
        {RUN_NOT_HANDLED, RUN_NOT_HANDLED, ""},
    };
    for (const Case& c : cases) {
        CodeItem item(Text(2, "Item"), c.itemCode);
        CheckedDir d(Text(1, "Menu"));
        d.Add(&item, 0);
        d.enter(1);
        d.check = c.check;
        EXPECT_EQ(Prompt(d, KEY_F1), c.prompt) << c.itemCode << "/" << c.check;
        // Once closed, the box must have cleared both its instance and the key filter, ready for
        // the next case.
        EXPECT_EQ(CMessageBox::Instance, 0);
        EXPECT_FALSE(bool(ui_->KeyFilter));
    }
}

TEST_F(DirectoryTest, BackKeyReturnsToTheParentMenu) {
    CDirectory top(CH1, Text(1, "Top"), MT_DIR, nullptr), sub(CH1, Text(2, "Sub"), MT_DIR, nullptr);
    CParamLabel a(CH1, Text(3, "A"), 0);
    top.Add(&sub, -1);
    sub.Add(&a, -1);
    top.enter(1);
    sub.enter(1);
    // Entering sub after top does not make top its parent; that takes SetParentMenu, and until
    // then the key is passed back.
    EXPECT_EQ(sub.Onkey(KEY_LEFT, 1), RUN_NOT_HANDLED) << "no parent menu set";
    sub.SetParentMenu(&top);
    EXPECT_EQ(sub.Onkey(KEY_LEFT, 1), RUN_OK);
    EXPECT_EQ(MenuRegistry::ActiveMenu(), &top);
}

// Without children GetMember falls back to the directory itself, so the result is not null
// whatever the index.
TEST_F(DirectoryTest, EmptyDirectoryTakesNoKeys) {
    CDirectory d(CH1, Text(1, "Empty"), MT_DIR, nullptr);
    for (int key : {0, 50, 61, 62, 63, 83, 94}) EXPECT_EQ(d.Onkey(KBD_KEY(key), 1), RUN_NOT_HANDLED) << key;
    EXPECT_EQ(d.GetData(), nullptr);
    EXPECT_EQ(d.GetMember(3), &d);
}

TEST_F(DirectoryTest, SoftKeyOfAMenuThatIsNotActive) {
    CDirectory other(CH1, Text(1, "Other"), MT_DIR, nullptr);
    CParamLabel a(CH1, Text(2, "A"), 0);
    other.Add(&a, -1);
    struct Case {
        int children;
        MenuTypes type;
        int sel;        // selection after the soft key
        bool opens;     // becomes the active menu
    } cases[] = {
        {2, MenuTypes(MT_DIRMENU), 1, false},  // a two-choice menu toggles
        {2, MenuTypes(MT_DIR), 0, false},      // without bit 0x100 nothing
        {1, MenuTypes(MT_DIRMENU), 0, false},  // one child: the step wraps onto itself
        {3, MenuTypes(MT_DIR), 0, true},
    };
    for (const Case& c : cases) {
        // Entering another menu first makes sure that d is not the active one when its soft key
        // comes. One or two children are handled in place, three make the key open the menu.
        other.enter(1);
        CDirectory d(CH1, Text(3, "Menu"), c.type, nullptr);
        Fill(d, c.children);
        EXPECT_EQ(d.Onkey(KEY_F1, 1), RUN_OK);
        EXPECT_EQ(d.Sel(), c.sel) << c.children;
        EXPECT_EQ(MenuRegistry::ActiveMenu() == &d, c.opens) << c.children;
        // d ends with this pass and its items are cleared just below, so the static pointers must
        // not keep referring to them.
        MenuRegistry::SetActiveMenu(nullptr);
        CParam::ActiveParam = nullptr;
        items_.clear();
    }
}

// Without the flag the first press both selects the item and switches its index from 0 to 1. With
// the flag it only selects. The second press switches in either case, which is why the two runs
// end on opposite values.
TEST_F(DirectoryTest, SoftKeyOnAChoiceSelectsAndPassesTheKeyUnlessItsProcessFlagIsSet) {
    for (bool process : {false, true}) {
        int index = 0;
        CParamLabel a(CH1, Text(2, "A"), 0);
        CParamStr onOff(CH1, Text(3, "Beep"), index, 2, Short(22, "On"), Short(23, "Off"));
        onOff.EnSelectedProcess(process);
        CDirectory d(CH1, Text(1, "Menu"), MT_DIR, nullptr);
        d.Add(&a, -1);
        d.Add(&onOff, -1);
        d.enter(1);
        EXPECT_EQ(d.Onkey(KEY_F2, 1), RUN_OK);
        EXPECT_EQ(d.Sel(), 1);
        EXPECT_EQ(CParam::ActiveParam, &onOff);
        EXPECT_EQ(index, process ? 0 : 1) << process;
        d.Onkey(KEY_F2, 1);  // now focused: the key always reaches it
        EXPECT_EQ(index, process ? 1 : 0) << process;
        MenuRegistry::SetActiveMenu(nullptr);
        CParam::ActiveParam = nullptr;
    }
}

// The second page starts at 6 and holds children 6 and 7. F4 is its fourth cell, index 9, so there
// is no child to select or to pass the key to.
TEST_F(DirectoryTest, SoftKeyPastTheLastChildOnlyChecksTheRange) {
    CheckedDir d(Text(1, "Menu"));
    Fill(d, 8);
    d.enter(1);
    d.Onkey(KEY_PAGE, 1);
    d.check = RUN_OUT_OF_RANGE;
    EXPECT_EQ(Prompt(d, KEY_F4), "Message|The set Value is out of range.|");
    EXPECT_EQ(d.Sel(), 6);
    for (auto& item : items_) EXPECT_EQ(item->IntValue(), 0) << "no child got the key";
}

TEST_F(DirectoryTest, DigitOnAnItemWithoutDataGoesToTheItem) {
    CDirectory d(CH1, Text(1, "Menu"), MT_DIR, nullptr);
    Fill(d, 2);
    d.enter(1);
    EXPECT_EQ(d.Onkey(KEY_5, 1), RUN_NOT_HANDLED);
    // The label's value going from 0 to 1 shows that it received the key, although the answer is
    // still RUN_NOT_HANDLED; no input dialog opens.
    EXPECT_EQ(items_[0]->IntValue(), 1);
    EXPECT_EQ(Shown<CInputDialog>(), nullptr);
}

// The two lookups fall back differently outside 0 to 2: GetMember gives the selected child, the
// index operator the directory itself.
TEST_F(DirectoryTest, MembersOutsideTheListGiveTheSelectedChildOrTheDirectory) {
    CDirectory d(CH1, Text(1, "Menu"), MT_DIR, nullptr);
    Fill(d, 3);
    d.Sel(1);
    EXPECT_EQ(d.GetMember(3), items_[1].get());
    EXPECT_EQ(d.GetMember(-1), items_[1].get());
    EXPECT_EQ(d.GetMember(2), items_[2].get());
    EXPECT_EQ(d[3], &d);
    EXPECT_EQ(d[-1], &d);
    EXPECT_EQ(d[0], items_[0].get());
}

namespace {

// The page box as the panel paints it, and as the text alone paints it.
QImage PageBoxOf(QWidget& w) { return w.grab().toImage().convertToFormat(QImage::Format_RGB32).copy(SoftKeyColumn::PageBox); }
// The images are compared pixel by pixel, so format, background, font, pen and alignment here must
// match what the panel paints; a change there has to be repeated here.
QImage PageBoxWith(QWidget& w, const QString& text) {
    QImage img(SoftKeyColumn::PageBox.size(), QImage::Format_RGB32);
    img.fill(RGB::rgb(QColor(36, 36, 44)));
    QPainter p(&img);
    p.setFont(w.font());
    p.setPen(QColor(RGB::rgb(Qt::white)));
    p.drawText(img.rect(), Qt::AlignCenter, text);
    return img;
}

}  // namespace

TEST_F(DirectoryTest, PageBoxShowsPageOfPages) {
    CDirectory d(CH1, Text(1, "Menu"), MT_DIR, nullptr);
    Fill(d, 8);
    d.enter(1);
    EXPECT_EQ(PageBoxOf(*ui_), PageBoxWith(*ui_, "1/2"));
    // Shows that the comparison can tell two texts apart, without which the equal results would
    // prove little.
    EXPECT_NE(PageBoxOf(*ui_), PageBoxWith(*ui_, "2/2"));
    d.Onkey(KEY_PAGE, 1);
    EXPECT_EQ(PageBoxOf(*ui_), PageBoxWith(*ui_, "2/2"));
    // A menu without children still counts as one page, not as 1/0 or 0/0.
    CDirectory empty(CH1, Text(2, "Empty"), MT_DIR, nullptr);
    MenuRegistry::SetActiveMenu(&empty);
    EXPECT_EQ(PageBoxOf(*ui_), PageBoxWith(*ui_, "1/1"));
}
