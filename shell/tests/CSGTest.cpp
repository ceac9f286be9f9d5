#include "Param/screen/UiFont.h"
#include "core/record/HardwareBandwidth.h"
#include "Param/dialogs/CMessageBox.h"
#include "platform/seams/Clock.h"
#include "platform/device/RealGadgets.h"
#include "shell/window/CSG.h"
#include "testsupport/SimBoard.h"
#include "testsupport/StartupObjects.h"
#include "testsupport/TempRoot.h"

#include <QFileInfo>
#include <QFont>
#include <cstdlib>
#include <cstring>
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

// Where hostlink is real, the model check looks at the kernel's node, never
// at a file of that name under the root.
TEST(CSG, TheModelCheckTakesARealDriversNode) {
    TempRoot root;
    root.write("/dev/DDS200M", "");
    std::strcpy(Bandwidth.DevPath, "/dev/DDS200M");
    EXPECT_TRUE(CSG::IsMatchModels());
    setenv(RealGadgets::kSetting, "hostlink", 1);
    EXPECT_EQ(CSG::IsMatchModels(), QFileInfo::exists("/dev/DDS200M"));
    unsetenv(RealGadgets::kSetting);
}
