/*
 * Checks what a progress bar does to the rest of the program: key lock, event processing and log.
 * The lock follows the object's lifetime, not its visibility, so the tests use inner scopes to
 * decide when a bar ends. Pending events run from setValue() only once the bar is shown.
 */
#include "Param/dialogs/CProgressBar.h"
#include "Param/tests/DialogFixture.h"
#include "Param/menu/CHostWindow.h"

TEST_F(DialogTest, ProgressBarLocksTheKeysForItsWholeLifeAndNestedBarsKeepTheLock) {
    ASSERT_FALSE(CHostWindow::KeyBoardLock());
    {
        CProgressBar outer("Is being copied ...");
        EXPECT_TRUE(CHostWindow::KeyBoardLock());
        EXPECT_FALSE(outer.isVisible()) << "shown only by its job";
        {
            CProgressBar inner("loading...");
            EXPECT_TRUE(CHostWindow::KeyBoardLock());
        }
        EXPECT_TRUE(CHostWindow::KeyBoardLock()) << "the inner bar must not unlock the outer job";
    }
    EXPECT_FALSE(CHostWindow::KeyBoardLock());
}

TEST_F(DialogTest, ProgressStepsRunEventsOnlyWhileShown) {
    CProgressBar bar("loading...");
    bool ran = false;
    // The timer is due at once but needs a turn of the event loop, so it stays pending through the
    // first setValue() and fires in the second.
    QTimer::singleShot(0, ui_.get(), [&] { ran = true; });
    bar.setValue(10);
    EXPECT_FALSE(ran) << "a hidden bar runs no events";
    bar.show();
    bar.setValue(40);
    EXPECT_TRUE(ran);
    EXPECT_EQ(bar.geometry(), QRect(189, 214, 300, 80));
    Shot("dialog-progress.png");
}

TEST_F(DialogTest, ProgressBarEndsWithItsDuration) {
    { CProgressBar bar("loading..."); }
    ASSERT_FALSE(Lines().empty());
    const std::string& last = Lines().back();
    EXPECT_EQ(last.rfind("Progress : ", 0), 0u) << last;
    EXPECT_NE(last.find(" milliseconds"), std::string::npos) << last;
}
