#include "Param/CMessageBox.h"
#include "platform/Clock.h"
#include "shell/CSG.h"

#include <QFont>
#include <gtest/gtest.h>

TEST(CSG, StatusLineMessageHoldsUntilItsDeadline) {
    Clock::ScopedVirtual time;
    time.clock().Advance(7'000'000);
    CSG ui(QSize(800, 480), QFont("DejaVu Sans", 14));
    CMessageBox::SetParent(&ui);
    CMessageBox::SetTopMsg("Loading TMC driver...", 36'000'000);
    CMessageBox::SetParent(nullptr);
    EXPECT_EQ(ui.TopMsg(), "Loading TMC driver...");
    // Ten hours do not fit a 32-bit millisecond count from a running clock.
    EXPECT_EQ(ui.TopMsgDeadline(), 7'000 + 36'000'000LL);
}
