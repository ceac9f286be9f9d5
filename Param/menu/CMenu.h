#pragma once
#include "Param/menu/CDirectory.h"

class CKeyBoard;

// The on-screen keyboard's soft-key menu: while the keyboard is open it is
// the active menu and takes every key.
class CMenu : public CDirectory {
public:
    CMenu(CKeyBoard* keyboard, CH_Num ch, const _MenuTEXT* text);
    RUN_INFO Onkey(KBD_KEY key, int n) override;

private:
    CKeyBoard* m_keyboard;
};
