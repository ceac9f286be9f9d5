/*
 * Turns brightness and power into text lines for sysfs, skipping a brightness equal to the last
 * one.
 */
#include "shell/menus/CBackLight.h"

#include "platform/seams/Clock.h"
#include "platform/seams/SysFile.h"

#include <cstdio>

int CBackLight::m_level = -1;

void CBackLight::SetBrightness(int level) {
    if (level == m_level) return;
    m_level = level;
    char text[16];
    std::snprintf(text, sizeof text, "%d\n", level);
    SysFile::Write(kBrightnessPath, text);
    Clock::SleepMs(5);
}

// In bl_power, 0 means on.
void CBackLight::SetBLPower(bool on) { SysFile::Write(kPowerPath, on ? "0\n" : "1\n"); }
