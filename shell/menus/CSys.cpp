#include "shell/menus/CSys.h"

#include "Param/items/CParamNum.h"
#include "Param/items/CParamStr.h"
#include "core/HWinfo.h"
#include "shell/menus/CBackLight.h"
#include "shell/menus/CLanguage.h"
#include "shell/menus/CUtility.h"

namespace {
constexpr LAN_INDEX kOn = LAN_INDEX(22), kOff = LAN_INDEX(23);
const _MenuTEXT* Text(int i) { return CLan::MStr(MSTR_INDEX(i)); }
const char** SysText(int i) { return CLan::TStr(LAN_INDEX(i)); }
}  // namespace

CSys::CSys(CH_Num ch, const _MenuTEXT* text, int* selection) : CGroupParam(ch, text, selection) {
    SetMenuType(MT_DIR);
    EnSelectedProcess(true);
    Add(new CLanguage(ch, Text(156), HWinfo.Language), -1);
    Add(new CParamStr(ch, Text(157), HWinfo.Separator, 2, SysText(122), SysText(123)), -1);
    Add(new CParamStr(ch, Text(158), HWinfo.Beep, 2, CLan::TStr(kOff), CLan::TStr(kOn)), -1);
    Add(new CParamNum(ch, Text(159), HWinfo.Brightness, UINT_RATIO, 1, 100, 10, 1, 0), -1);
    Add(new CParamStr(ch, Text(160), HWinfo.ScreenSaver, 5, CLan::TStr(kOff), SysText(124), SysText(125), SysText(126), SysText(127)), -1);
    Add(new CParamStr(ch, Text(161), HWinfo.UsbMode, 2, CLan::TStr(kOff), CLan::TStr(kOn)), -1);
    Execute();
}

CSys::~CSys() { DeleteChildren(); }

void CSys::init() { CUtility::KeepScreen(ParentMenu()); }

RUN_INFO CSys::Execute() {
    CBackLight::SetBrightness(HWinfo.Brightness);
    return RUN_OK;
}

RUN_INFO CSys::Onkey(KBD_KEY key, int) {
    const RUN_INFO result = CGroupParam::Onkey(key, 1);
    init();
    Execute();
    return result;
}
