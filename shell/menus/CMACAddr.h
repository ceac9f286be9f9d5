#pragma once
#include "shell/menus/CIPEdit.h"

// The MAC editor: six hexadecimal pairs; the knob steps through 0-9 and A-F,
// the cursor skips colons. No address lock and no range check.
class CMACAddr : public CIPEdit {
public:
    CMACAddr(CH_Num ch, const _MenuTEXT* text);

    RUN_INFO Onkey(KBD_KEY key, int count) override;
};
