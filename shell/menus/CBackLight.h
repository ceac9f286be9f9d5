#pragma once

// The panel's backlight: brightness and panel power, written to their sysfs
// files. GUI thread only.
class CBackLight {
public:
    CBackLight() {}

    // Writes the level (1-100) only when it differs from the level last
    // written, then waits 5 ms.
    static void SetBrightness(int level);
    // Switches the panel on or off, on every call.
    static void SetBLPower(bool on);
    static void SetBPowerBlankTime() {}

    // The level last written, -1 before the first.
    static int Brightness() { return m_level; }
    // Forgets the level, as at program start (tests).
    static void Reset() { m_level = -1; }

    static constexpr const char* kBrightnessPath = "/sys/class/backlight/pwm-backlight/brightness";
    static constexpr const char* kPowerPath = "/sys/devices/platform/pwm-backlight/backlight/pwm-backlight/bl_power";

private:
    static int m_level;
};
