/*
 * Runs CMessageBox against a scripted user and checks its answer, its hold on the keys and what it
 * leaves behind. A box runs inside its own constructor, so a test queues its Look and Key steps
 * with Script first; they are played while the box is up, and the test body goes on once it has
 * closed. The steps see what holds during the run, the lines after the constructor what remains.
 * Boxes share the Instance count and the two filters on ui_, which must be free again once a box
 * is gone.
 */
#include "Param/dialogs/CMessageBox.h"
#include "Param/tests/DialogFixture.h"
#include "platform/seams/Clock.h"

namespace {

class MessageBoxTest : public DialogTest {
protected:
    bool keyFilterSet() const { return bool(ui_->KeyFilter); }
    bool menuFilterSet() const { return bool(ui_->MenuFilter); }
};

}  // namespace

TEST_F(MessageBoxTest, EmptyMessageOrNoMainWindowIsRefusedWithoutATrace) {
    CMessageBox empty("Message", "", true, 3000, "Ok", "Cancel");
    EXPECT_FALSE(empty.IsOk());
    EXPECT_FALSE(empty.isVisible());
    // Text index 0 is refused just as the empty string is. Both refused objects are still in scope
    // at the Instance check, so a refused box must not be counted at all.
    CMessageBox zero(LAN_INDEX(135), LAN_INDEX(0), true, 3000, "Ok", "Cancel");
    EXPECT_EQ(CMessageBox::Instance, 0);
    EXPECT_FALSE(keyFilterSet());
    CMessageBox::SetParent(nullptr);
    CMessageBox orphan("Message", "text", false, 10, "", "");
    EXPECT_EQ(CMessageBox::Instance, 0);
}

TEST_F(MessageBoxTest, ConfirmationAnswersWithF1AndF2AndTimesOutFalse) {
    struct Case {
        std::vector<int> keys;
        bool ok;
    } cases[] = {{{0}, true}, {{1}, false}, {{62, 93, 3, 1}, false}, {{}, false}};
    // Codes 62, 93 and 3 must leave the box open, so that code 1 is what ends it with false. The
    // row without keys gets 100 ms instead of 5000 and ends by time-out, also with false.
    for (const Case& c : cases) {
        std::vector<Step> steps{Look([this] {
            EXPECT_TRUE(keyFilterSet());
            EXPECT_TRUE(menuFilterSet());
            EXPECT_EQ(CMessageBox::Instance, 1);
        })};
        for (int k : c.keys) steps.push_back(Key(k));
        Script(steps);
        bool ok;
        {
            CMessageBox box(QString("Message"), QString("Whether to restore the factory settings?"), true,
                            c.keys.empty() ? 100 : 5000, "Ok", "Cancel");
            ok = box.IsOk();
            EXPECT_FALSE(box.isVisible());
            EXPECT_TRUE(keyFilterSet()) << "given back only when the box goes";
        }
        EXPECT_EQ(ok, c.ok);
        EXPECT_FALSE(keyFilterSet());
        EXPECT_FALSE(menuFilterSet());
        EXPECT_EQ(CMessageBox::Instance, 0);
    }
}

TEST_F(MessageBoxTest, WaitingBoxWithoutButtonsSwallowsKeysAndClosesOnF2) {
    int menuKeys = 0;
    Script({Look([&] {
                EXPECT_TRUE(keyFilterSet());
                // The first label is empty here, and the menu filter stays unset; the
                // confirmation, with both labels, has it set.
                EXPECT_FALSE(menuFilterSet());
                EXPECT_EQ(ui_->KeyFilter(0, KEY_REMOTE_CHANGED), RUN_OK);
                EXPECT_EQ(ui_->KeyFilter(0, KEY_KNOB_UP), RUN_OK);
                // Counts the runs of this step, so the check after the constructor proves that the
                // expectations above were reached exactly once.
                ++menuKeys;
            }),
            Key(1)});
    CMessageBox box(LAN_INDEX(135), LAN_INDEX(103), true, 5000, "", "Cancel");
    EXPECT_EQ(menuKeys, 1);
    EXPECT_FALSE(box.IsOk());
    EXPECT_FALSE(keyFilterSet()) << "cleared as soon as the run ends";
}

TEST_F(MessageBoxTest, BoxThatDoesNotWaitTakesNoKeysAndClosesByItsTimer) {
    Script({Look([&] {
        EXPECT_FALSE(keyFilterSet());
        EXPECT_FALSE(menuFilterSet());
    })});
    // Both labels are passed, yet with the third argument false neither filter may be installed.
    CMessageBox box("Message", "Loading TMC driver...", false, 50, "Ok", "Cancel");
    EXPECT_FALSE(box.IsOk());
    EXPECT_EQ(CMessageBox::Instance, 0 + 1) << "the object lives until its scope ends";
}

TEST_F(MessageBoxTest, ASecondBoxWhileOneIsShownIsDroppedAndLeavesTheFirstAlone) {
    // The second box is built and destroyed within this step, while the first is still running.
    // The next step then shows that dropping it neither lowered Instance nor took the filters away
    // from the first.
    Script({Look([&] {
                CMessageBox second("Message", "second", true, 5000, "Yes", "No");
                EXPECT_FALSE(second.IsOk());
                EXPECT_FALSE(second.isVisible());
            }),
            Look([&] {
                EXPECT_EQ(CMessageBox::Instance, 1);
                EXPECT_TRUE(keyFilterSet());
                EXPECT_TRUE(menuFilterSet());
                CMessageBox third("Message", "third", false, 10, "", "");
                EXPECT_EQ(CMessageBox::Instance, 1);
            }),
            Key(0)});
    CMessageBox first("Message", "first", true, 5000, "Ok", "Cancel");
    EXPECT_TRUE(first.IsOk());
}

TEST_F(MessageBoxTest, PictureSitsCentredInTheWaveAreaWithButtonsInTheColumn) {
    // Filled in during the run and compared after it, since Shown finds the box only while it is
    // up.
    QRect place;
    Script({Look([&] {
                CMessageBox* box = Shown<CMessageBox>();
                ASSERT_NE(box, nullptr);
                place = box->geometry();
                const QImage screen = Shot("dialog-messagebox.png");
                // The button labels are drawn in cells 0 and 1 only.
                auto inked = [&](QRect r) {
                    // One pixel with a grey value above 200 of 255 is enough to call the cell
                    // inked.
                    for (int y = r.top(); y <= r.bottom(); ++y)
                        for (int x = r.left(); x <= r.right(); ++x)
                            if (qGray(screen.pixel(x, y)) > 200) return true;
                    return false;
                };
                EXPECT_TRUE(inked(CParam::MenuRect(0, CParam::AREA_CELL, 50)));
                EXPECT_TRUE(inked(CParam::MenuRect(1, CParam::AREA_CELL, 50)));
                EXPECT_FALSE(inked(CParam::MenuRect(2, CParam::AREA_CELL, 50)));
            }),
            Key(1)});
    CMessageBox box(LAN_INDEX(135), LAN_INDEX(136), true, 5000, *CLan::TStr(LAN_INDEX(17)),
                    *CLan::TStr(LAN_INDEX(18)));
    EXPECT_EQ(place, QRect(139, 154, 400, 200));
}

TEST_F(MessageBoxTest, TopMessageGoesToTheStatusLine) {
    CMessageBox::SetTopMsg("Loading TMC driver...", 5000);
    EXPECT_EQ(ui_->topMsg, "Loading TMC driver...");
    EXPECT_EQ(ui_->topMsgMs, 5000);
}

TEST_F(MessageBoxTest, TimeOutRunsOnTheProgramClock) {
    Clock::ScopedVirtual clock;
    bool openBefore = false;
    Script({Look([&] {
        // Advance counts in microseconds: 2999 * 1000 stops one millisecond short of the 3000 ms
        // time-out, and the further 1000 reaches it, which is why NowMs ends at 3000.
        clock.clock().Advance(2999 * 1000);
        openBefore = Shown<CMessageBox>() != nullptr;
        clock.clock().Advance(1000);
    })});
    CMessageBox box("Message", "Loading TMC driver...", false, 3000, "", "");
    EXPECT_TRUE(openBefore);
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(Clock::NowMs(), 3000);
}
