/*
 * Accepts one text while visible, then locks every panel through a static flag.
 */
#include "Param/CHelp.h"

bool CHelp::locked = false;

void CHelp::UpdateDisp(QByteArray name, QByteArray help) {
    if (isHide() || locked) return;
    m_text = name + "\n    " + help;
    Show();
    locked = true;
}
