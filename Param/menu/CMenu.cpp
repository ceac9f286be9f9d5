/*
 * Sends every key to the keyboard, after giving F1 to the first child.
 */
#include "Param/menu/CMenu.h"

#include "Param/dialogs/CKeyBoard.h"

CMenu::CMenu(CKeyBoard* keyboard, CH_Num ch, const _MenuTEXT* text)
    : CDirectory(ch, text, MT_DIR, nullptr), m_keyboard(keyboard) {}

RUN_INFO CMenu::Onkey(KBD_KEY key, int) {
    if (key == KEY_F1 && Size() > 0) m_children[0]->Onkey(key, 1);
    const int result = m_keyboard->Onkey(key, 1);
    // Negative results become RUN_OK, so the caller sees the key as taken.
    return result < 0 ? RUN_OK : RUN_INFO(result);
}
