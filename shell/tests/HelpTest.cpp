/*
 * Drives the help window with panel keys and with direct calls. The help key toggles it, and while
 * it is open another key puts its own menu's text into it. UpdateDisp needs both an open window
 * and a fresh CHelp::UnLock, and the first update uses that unlock up.
 */
#include "Param/dialogs/CHelp.h"
#include "Param/texts/CLan.h"
#include "core/state/CSysParam.h"
#include "shell/tests/PanelFixture.h"

#include <QLabel>

namespace {

class Help : public PanelTest {
protected:
    CHelp* help() const { return SysParam.pHelp; }
    // Builds the expected text as the window lays it out: the name, a line break, four spaces and
    // the help text.
    static QString Shown(int text) {
        const _MenuTEXT* t = CLan::MStr(MSTR_INDEX(text));
        return QString::fromUtf8(*t->name) + "\n    " + QString::fromUtf8(*t->help);
    }
};

TEST_F(Help, HelpKeyOpensWithItsOwnTextAndClosesAgain) {
    ASSERT_NE(help(), nullptr);
    EXPECT_TRUE(help()->isHide());
    ui->OnKey(KEY_HELP);
    Settle();
    EXPECT_FALSE(help()->isHide());
    EXPECT_TRUE(help()->isVisible());
    EXPECT_EQ(help()->Text(), "Help\n    Press the \"Help\" key to open or close the Help menu.");
    ui->OnKey(KEY_HELP);
    EXPECT_TRUE(help()->isHide());
}

TEST_F(Help, WhileOpenTheKeysMenuComesFirst) {
    ui->OnKey(KEY_HELP);
    ui->OnKey(KEY_SINE);
    EXPECT_EQ(help()->Text(), Shown(12));
    EXPECT_TRUE(help()->Text().startsWith("Sine\n    "));
}

TEST_F(Help, UpdatesWhileHiddenChangeNothingAndOnlyTheFirstAfterAnUnlockShows) {
    const QString before = help()->Text();
    CHelp::UnLock();
    help()->UpdateDisp("Name", "text");
    EXPECT_EQ(help()->Text(), before);
    EXPECT_TRUE(help()->isHide());

    help()->Show();
    CHelp::UnLock();
    help()->UpdateDisp("First", "one");
    // Dropped, as "First" has used up the unlock.
    help()->UpdateDisp("Second", "two");
    EXPECT_EQ(help()->Text(), "First\n    one");
    CHelp::UnLock();
    help()->UpdateDisp("Third", "three");
    EXPECT_EQ(help()->Text(), "Third\n    three");
}

TEST_F(Help, CentredInTheWaveAreaOnItsPicture) {
    const QSize size = QPixmap(board.root.file("/home/images/Help.png")).size();
    ASSERT_FALSE(size.isEmpty());
    EXPECT_EQ(help()->size(), size);
    // Centred in a width of 679 and a height of 480, then moved 14 pixels down.
    EXPECT_EQ(help()->pos(), QPoint((679 - size.width()) / 2, (480 - size.height()) / 2 + 14));
    const QLabel* body = help()->findChild<QLabel*>();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->geometry(), QRect(11, 40, size.width() - 22, size.height() - 46));
    EXPECT_TRUE(body->wordWrap());
}

}  // namespace
