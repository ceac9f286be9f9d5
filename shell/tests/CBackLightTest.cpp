/*
 * Drives the backlight's static calls against files under a temporary root and reads back what
 * they wrote. The last brightness outlives a test, so the tests that set it begin and end with
 * Reset.
 */
#include "platform/seams/Clock.h"
#include "shell/menus/CBackLight.h"
#include "testsupport/TempRoot.h"

#include <gtest/gtest.h>

TEST(CBackLight, BrightnessIsWrittenOnlyWhenItChanges) {
    TempRoot root;
    Clock::ScopedVirtual time;
    CBackLight::Reset();
    root.write(CBackLight::kBrightnessPath, "100\n");
    CBackLight::SetBrightness(80);
    EXPECT_EQ(root.read(CBackLight::kBrightnessPath), "80\n");
    // A rewrite of 80 would replace this text, so its survival shows that the remembered value
    // decides, not the file's content.
    root.write(CBackLight::kBrightnessPath, "untouched");
    CBackLight::SetBrightness(80);
    EXPECT_EQ(root.read(CBackLight::kBrightnessPath), "untouched");
    CBackLight::SetBrightness(1);
    EXPECT_EQ(root.read(CBackLight::kBrightnessPath), "1\n");
    EXPECT_EQ(CBackLight::Brightness(), 1);
    // Three calls but two writes, 2 x 5 = 10: the skipped call adds no delay.
    EXPECT_EQ(Clock::NowMs(), 10) << "5 ms after each write";
    CBackLight::Reset();
}

TEST(CBackLight, PanelPowerIsWrittenOnEveryCall) {
    TempRoot root;
    root.write(CBackLight::kPowerPath, "");
    for (bool on : {true, true, false, false, true}) {
        root.write(CBackLight::kPowerPath, "");
        CBackLight::SetBLPower(on);
        EXPECT_EQ(root.read(CBackLight::kPowerPath), on ? "0\n" : "1\n");
    }
}

TEST(CBackLight, MissingSwitchFilesAreNotCreated) {
    TempRoot root;
    Clock::ScopedVirtual time;
    CBackLight::Reset();
    CBackLight::SetBrightness(50);
    CBackLight::SetBLPower(true);
    EXPECT_FALSE(root.exists(CBackLight::kBrightnessPath));
    EXPECT_FALSE(root.exists(CBackLight::kPowerPath));
    CBackLight::Reset();
}
