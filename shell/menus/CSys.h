#pragma once
#include "Param/menu/CGroupParam.h"

// "System" of the utility menu: language, digit separator, beeper,
// backlight, screen saver and the USB device port's mode. The backlight is
// applied here at once; the other settings are read where they are used.
// It opens over the utility screen, which keeps showing the values.
class CSys : public CGroupParam {
public:
    // Applies the stored backlight level.
    CSys(CH_Num ch, const _MenuTEXT* text, int* selection);
    ~CSys() override;

    // Keeps the utility screen (the parent menu's) shown and repainted.
    void init() override;
    // The backlight follows the BackLight item.
    RUN_INFO Execute() override;
    // Every key runs Execute, so the backlight follows the value key by key.
    RUN_INFO Onkey(KBD_KEY key, int count) override;
};
