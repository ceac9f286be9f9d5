/*
 * Builds the system settings as a list of items, each made with a field of HWinfo, and sends the
 * stored brightness to the backlight once on construction and again after each key. Key handling
 * itself stays with CGroupParam; Onkey then adds the repaint of the parent screen and the
 * backlight update.
 */
#include "shell/menus/CSys.h"

#include "Param/items/CParamNum.h"
#include "Param/items/CParamStr.h"
#include "Param/texts/TextSlots.h"
#include "core/record/HWinfo.h"
#include "core/record/HWinfoCheck.h"
#include "shell/menus/CBackLight.h"
#include "shell/menus/CLanguage.h"
#include "shell/menus/CUtility.h"

CSys::CSys(CH_Num ch, const _MenuTEXT* text, int* selection) : CGroupParam(ch, text, selection) {
    SetMenuType(MT_DIR);
    EnSelectedProcess(true);
    Add(new CLanguage(ch, MenuText(156), HWinfo.Language), -1);
    Add(new CParamStr(ch, MenuText(157), HWinfo.Separator, 2, ShortText(122), ShortText(123)), -1);
    Add(new CParamStr(ch, MenuText(158), HWinfo.Beep, 2, CLan::TStr(TXT_OFF), CLan::TStr(TXT_ON)), -1);
    Add(new CParamNum(ch, MenuText(159), HWinfo.Brightness, UINT_RATIO, HWinfoCheck::kBrightness.lo,
                      HWinfoCheck::kBrightness.hi, 10, 1, 0),
        -1);
    Add(new CParamStr(ch, MenuText(160), HWinfo.ScreenSaver, 5, CLan::TStr(TXT_OFF), ShortText(124), ShortText(125),
                      ShortText(126), ShortText(127)),
        -1);
    Add(new CParamStr(ch, MenuText(161), HWinfo.UsbMode, 2, CLan::TStr(TXT_OFF), CLan::TStr(TXT_ON)), -1);
    Execute();
}

CSys::~CSys() { DeleteChildren(); }

void CSys::init() { CUtility::KeepScreen(ParentMenu()); }

RUN_INFO CSys::Execute() {
    CBackLight::SetBrightness(HWinfo.Brightness);
    return RUN_OK;
}

RUN_INFO CSys::Onkey(KBD_KEY key, int) {
    // The base class goes first, so Execute sends the brightness as it stands after this key. The
    // caller's count is ignored and 1 passed on.
    const RUN_INFO result = CGroupParam::Onkey(key, 1);
    init();
    Execute();
    return result;
}
