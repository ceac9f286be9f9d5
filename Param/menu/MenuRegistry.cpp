/*
 * Keeps the menu framework's shared state in static fields and answers from them and from the
 * HWinfo record. The pointers are only stored and handed back, so whoever registers an object
 * keeps ownership, and they stay null until set. The top channel is split between the record and a
 * flag for the system menus, and SetTopCh keeps the two in step.
 */
#include "Param/menu/MenuRegistry.h"

#include "Param/dialogs/PanelDialogs.h"
#include "Param/menu/CDirectory.h"
#include "Param/menu/CHostWindow.h"
#include "Param/items/CParam.h"
#include "core/record/HWinfo.h"

CParam* MenuRegistry::s_activeMenu = nullptr;
CHostWindow* MenuRegistry::s_mainUI = nullptr;
MenuCore* MenuRegistry::s_core = nullptr;
bool MenuRegistry::s_redrawBG = false;
bool MenuRegistry::s_systemOnTop = false;

CParam* MenuRegistry::ActiveMenu() { return s_activeMenu; }
void MenuRegistry::SetActiveMenu(CParam* menu) { s_activeMenu = menu; }
bool MenuRegistry::IsActiveMenu(CParam* menu) { return s_activeMenu == menu; }

void MenuRegistry::SetCore(MenuCore* core) { s_core = core; }
MenuCore* MenuRegistry::Core() { return s_core; }
MenuDialogs& MenuRegistry::Dialogs() { return PanelDialogs::Instance(); }

void MenuRegistry::SetMainUI(CHostWindow* ui) { s_mainUI = ui; }
CHostWindow* MenuRegistry::MainUI() { return s_mainUI; }

void MenuRegistry::UpdateMainUI() {
    if (s_mainUI) s_mainUI->update();
}

// After CH2 and then CH_SYSTEM are set, this gives CH_SYSTEM while StoredTopCh still gives CH2.
CH_Num MenuRegistry::TopCh() { return s_systemOnTop ? CH_SYSTEM : StoredTopCh(); }
CH_Num MenuRegistry::StoredTopCh() { return CH_Num(HWinfo.TopCh); }
bool MenuRegistry::IsTopCh(CH_Num ch) { return TopCh() == ch; }

// The range tests depend on the order of CH_Num. Setting a channel other than CH_SYSTEM also
// clears the flag, or TopCh would go on reporting the system menus.
void MenuRegistry::SetTopCh(CH_Num ch) {
    if (ch < CH1 || ch > CH_SYSTEM) return;
    s_systemOnTop = ch == CH_SYSTEM;
    if (ch <= CH_DIGITAL) HWinfo.TopCh = ch;
    if (ch <= CH2) HWinfo.TopAnalogCh = ch;
}

// Bit number ch of the mask is the channel's state: a mask of 5 means channels 0 and 2 are on. The
// range test comes first because a shift by a negative count or by the full width is undefined.
bool MenuRegistry::ChState(CH_Num ch) { return ch >= 0 && ch < 32 && (HWinfo.ChOnBits >> ch & 1); }
bool MenuRegistry::IsOpenCntDgt() { return ChState(CH_COUNTER) && ChState(CH_DIGITAL); }

void MenuRegistry::EnUpdateBackground() { s_redrawBG = true; }

// Requests made since the last call merge into one redraw.
bool MenuRegistry::TakeRedrawBackground() {
    const bool was = s_redrawBG;
    s_redrawBG = false;
    return was;
}

void MenuRegistry::ShowTitlePage(QWidget* widget) {
    if (!s_activeMenu) return;
    // The qualified call runs CParam's own title drawing, even where the menu's class has another.
    s_activeMenu->CParam::ShowTitle(widget);
    // The plain page box, even where the menu draws its own.
    if (auto* dir = dynamic_cast<CDirectory*>(s_activeMenu)) dir->CDirectory::ShowPage(widget);
}

void MenuRegistry::ShowMenu(QWidget* widget) {
    if (s_activeMenu) s_activeMenu->ShowMenu(widget, -1, Qt::white);
}
