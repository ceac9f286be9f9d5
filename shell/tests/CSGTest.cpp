#include "Param/screen/UiFont.h"
#include "Param/dialogs/CMessageBox.h"
#include "platform/Clock.h"
#include "shell/window/CSG.h"
#include "testsupport/SimBoard.h"
#include "testsupport/StartupObjects.h"

#include <QFont>
#include <memory>
#include <gtest/gtest.h>

TEST(CSG, StatusLineMessageHoldsUntilItsDeadline) {
    Clock::ScopedVirtual time;
    SimBoard board;
    auto ui = std::make_unique<CSG>(QSize(800, 480), UiFont::Make("DejaVu Sans", 14));
    time.clock().Advance(7'000'000);
    const int64_t now = int64_t(clock_tick());
    ASSERT_GE(now, 7'000);
    CMessageBox::SetTopMsg("Loading TMC driver...", 36'000'000);
    EXPECT_EQ(ui->TopMsg, "Loading TMC driver...");
    // Ten hours do not fit a 32-bit millisecond count from a running clock.
    EXPECT_EQ(ui->TopMsgTimeOut, now + 36'000'000LL);
    ui.reset();
    KeepStartupObjects();
}
