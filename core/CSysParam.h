#pragma once
#include "core/CH_Num.h"

class CParam;
class CSG;

// The state model. For now only the registry the menu framework needs: the
// main window, the menu that receives the keys and the top channel.
class CSysParam {
public:
    static CParam* ActiveMenu();
    static void SetActiveMenu(CParam* menu);
    static bool IsActiveMenu(CParam* menu);

    // Top channel (HWinfo byte 52) and top analog channel (byte 56).
    static CH_Num TopCh();
    static bool IsTopCh(CH_Num ch);
    static void SetTopCh(CH_Num ch);
    static CH_Num GetTopSignCh();

    static void SetMainUI(CSG* ui);
    static CSG* MainUI();
    static void UpdateMainUI();

private:
    static CSG* pMainUI;
    static CParam* activeMenu;
};
