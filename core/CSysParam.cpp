/*
 * Keeps the main window and the active menu as plain pointers that it never deletes, while the top
 * channel lives in the HWinfo record.
 */
#include "core/CSysParam.h"

#include "core/HWinfo.h"
#include "shell/CSG.h"

CSG* CSysParam::pMainUI = nullptr;
CParam* CSysParam::activeMenu = nullptr;

CParam* CSysParam::ActiveMenu() { return activeMenu; }
void CSysParam::SetActiveMenu(CParam* menu) { activeMenu = menu; }
bool CSysParam::IsActiveMenu(CParam* menu) { return activeMenu == menu; }

CH_Num CSysParam::TopCh() { return CH_Num(HWinfo.TopCh); }
bool CSysParam::IsTopCh(CH_Num ch) { return HWinfo.TopCh == ch; }

// A panel becomes the top channel but leaves TopAnalogCh alone, so GetTopSignCh still answers with
// the last analog channel. Numbers above CH_DIGITAL change nothing.
void CSysParam::SetTopCh(CH_Num ch) {
    if (ch < CH1) return;
    if (ch <= CH_DIGITAL) HWinfo.TopCh = ch;
    if (ch <= CH2) HWinfo.TopAnalogCh = ch;
}

CH_Num CSysParam::GetTopSignCh() {
    return HWinfo.TopAnalogCh == CH1 || HWinfo.TopAnalogCh == CH2 ? CH_Num(HWinfo.TopAnalogCh) : CH1;
}

void CSysParam::SetMainUI(CSG* ui) { pMainUI = ui; }
CSG* CSysParam::MainUI() { return pMainUI; }

void CSysParam::UpdateMainUI() {
    if (pMainUI) pMainUI->update();
}
