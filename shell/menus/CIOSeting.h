#pragma once
#include "Param/menu/CGroupParam.h"

// "IO Setting" of the utility menu: the 10 MHz reference clock's source and
// output, applied to the FPGAs whenever a key changes them.
class CIOSeting : public CGroupParam {
public:
    // Applies the stored clock settings.
    CIOSeting(CH_Num ch, const _MenuTEXT* text, int* selection);
    ~CIOSeting() override;

    // Keeps the utility screen (the parent menu's) shown and repainted.
    void init() override;
    // Reference output, reference input, then both DACs' FIFOs restarted.
    RUN_INFO Execute() override;
    // The external input chosen without a valid signal is warned of, and
    // applied anyway.
    RUN_INFO Onkey(KBD_KEY key, int count) override;
};
