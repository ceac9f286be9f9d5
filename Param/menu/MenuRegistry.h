#pragma once
#include "core/record/CH_Num.h"

class CHostWindow;
class CParam;
class MenuCore;
class MenuDialogs;
class QWidget;

// What the menu framework needs of the instrument's state: the menu that
// takes the keys, the host window, the channel on top, the channels'
// on-states that lay out the screen, and the background-redraw flag; with the
// painting of the active menu's title page and soft keys. The state model
// (CSysParam) answers the same calls by forwarding here.
class MenuRegistry {
public:
    static CParam* ActiveMenu();
    static void SetActiveMenu(CParam* menu);
    static bool IsActiveMenu(CParam* menu);

    // The core's share (MenuCore); the state model registers it when it is
    // built, before the first menu exists.
    static void SetCore(MenuCore* core);
    static MenuCore* Core();
    // The dialogs and value fields the core shows (the panel's own).
    static MenuDialogs& Dialogs();

    static void SetMainUI(CHostWindow* ui);
    static CHostWindow* MainUI();
    // Asks the host window for a repaint.
    static void UpdateMainUI();

    // The top channel; CH1 to CH_SYSTEM are taken, an analog one is also
    // remembered as the top analog channel. The settings record's field holds
    // CH1 to CH_DIGITAL only: while the system menus are on top it keeps the
    // channel that was on top before them, which a restart brings back.
    static CH_Num TopCh();
    // The record's field, the top channel a loaded record names.
    static CH_Num StoredTopCh();
    static bool IsTopCh(CH_Num ch);
    static void SetTopCh(CH_Num ch);
    // A channel's output or panel switched on.
    static bool ChState(CH_Num ch);
    // Both the counter and the digital panel open: the screen's narrow layout.
    static bool IsOpenCntDgt();

    static void EnUpdateBackground();
    // Reads and clears the background-redraw flag.
    static bool TakeRedrawBackground();

    // The active menu's title and plain page box, and its soft-key cells.
    static void ShowTitlePage(QWidget* widget);
    static void ShowMenu(QWidget* widget);

private:
    static CParam* s_activeMenu;
    static CHostWindow* s_mainUI;
    static MenuCore* s_core;
    static bool s_redrawBG;
    static bool s_systemOnTop;
};
