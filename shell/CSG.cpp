/*
 * Keeps the main window registered in ThisSG and CSysParam while it lives, and times its status
 * text.
 */
#include "shell/CSG.h"

#include "core/CSysParam.h"
#include "platform/Clock.h"

CSG* CSG::ThisSG = nullptr;

CSG::CSG(QSize size, const QFont& font, QWidget* parent) : CHostWindow(parent) {
    ThisSG = this;
    setFont(font);
    setFixedSize(size);
    CSysParam::SetMainUI(this);
}

CSG::~CSG() {
    // A later window may have taken the pointer over; it is then left alone.
    if (ThisSG == this) ThisSG = nullptr;
    if (CSysParam::MainUI() == this) CSysParam::SetMainUI(nullptr);
}


void CSG::SetTopMsg(QString text, int ms) {
    m_topMsg = text;
    m_topMsgDeadline = Clock::NowMs() + ms;
    update();
}
