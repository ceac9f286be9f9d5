#pragma once
#include "Param/CHostWindow.h"

// The key thread. For now only the front-panel key lock that the key
// interrupt reads (kept beside the key filter, where the dialogs reach it).
class CKeyQThread {
public:
    static void SetKeyBoardLock(bool locked) { CHostWindow::SetKeyBoardLock(locked); }
    static bool KeyBoardLock() { return CHostWindow::KeyBoardLock(); }
};
