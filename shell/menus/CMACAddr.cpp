/*
 * Handles the keys of the MAC editor: OK switches editing on and off, and while it is on a digit
 * overwrites the character at the cursor and moves on, whereas the knob changes it in place.
 */
#include "shell/menus/CMACAddr.h"

CMACAddr::CMACAddr(CH_Num ch, const _MenuTEXT* text) : CIPEdit(ch, text, true) {}

namespace {

// '9' and 'A' are not neighbours in the character set, so that step is spelled out, as is the wrap
// from 'F' to '0'.
QChar Up(QChar c) {
    if (c == '9') return 'A';
    if (c == 'F') return '0';
    return QChar(c.unicode() + 1);
}

QChar Down(QChar c) {
    if (c == '0') return 'F';
    if (c == 'A') return '9';
    return QChar(c.unicode() - 1);
}

}  // namespace

RUN_INFO CMACAddr::Onkey(KBD_KEY key, int) {
    if (key == KEY_OK) {
        m_edit = !m_edit;
        return RUN_OK;
    }
    if (!m_edit) return RUN_NOT_HANDLED;
    if (key >= KEY_0 && key <= KEY_9) {
        m_str[m_cursor] = QChar('0' + (key - KEY_0));
        Step(1);
        return RUN_OK;
    }
    switch (key) {
    case KEY_DOT: return RUN_OK;
    case KEY_RIGHT: Step(1); return RUN_OK;
    case KEY_LEFT: Step(-1); return RUN_OK;
    case KEY_KNOB_UP: m_str[m_cursor] = Up(m_str[m_cursor]); return RUN_OK;
    case KEY_KNOB_DOWN: m_str[m_cursor] = Down(m_str[m_cursor]); return RUN_OK;
    default: return RUN_NOT_HANDLED;
    }
}
