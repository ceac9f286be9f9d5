/*
 * Lets the user edit the two reference clock settings in HWinfo through two child items and passes
 * both to the hardware. Execute sends the full state without checking what changed, so the
 * constructor and Onkey can share it.
 */
#include "shell/menus/CIOSeting.h"

#include "Param/dialogs/CMessageBox.h"
#include "Param/items/CParamStr.h"
#include "core/hw/CSetParam.h"
#include "core/record/HWinfo.h"
#include "shell/menus/CUtility.h"

namespace {
constexpr int kExternalSource = 1;
constexpr int kInvalidClockMs = 3000;
}  // namespace

CIOSeting::CIOSeting(CH_Num ch, const _MenuTEXT* text, int* selection) : CGroupParam(ch, text, selection) {
    SetMenuType(MT_DIR);
    Add(new CParamStr(ch, CLan::MStr(MSTR_INDEX(162)), HWinfo.RefClockSource, 2, CLan::TStr(TXT_IN_10M),
                      CLan::TStr(TXT_EXT_10M)),
        -1);
    Add(new CParamStr(ch, CLan::MStr(MSTR_INDEX(163)), HWinfo.RefClockOut, 2, CLan::TStr(TXT_OFF),
                      CLan::TStr(TXT_ON)),
        -1);
    Execute();
}

CIOSeting::~CIOSeting() { DeleteChildren(); }

void CIOSeting::init() { CUtility::KeepScreen(ParentMenu()); }

RUN_INFO CIOSeting::Execute() {
    CSetParam::SetExtCLKOut(HWinfo.RefClockOut != 0);
    CSetParam::SetExtCLKIn(HWinfo.RefClockSource != 0);
    CSetParam::ResetDACFIFO(CH1);
    CSetParam::ResetDACFIFO(CH2);
    return RUN_OK;
}

RUN_INFO CIOSeting::Onkey(KBD_KEY key, int) {
    // A knob turn with no open list changes nothing here, so it leaves before Execute would reset
    // the FIFOs.
    if ((key == KEY_KNOB_UP || key == KEY_KNOB_DOWN) && !IsOpenMenu(nullptr)) return RUN_NOT_HANDLED;
    const RUN_INFO result = CGroupParam::Onkey(key, 1);
    // Tested after the base class has handled F1, so RefClockSource already holds the new choice.
    if (key == KEY_F1 && HWinfo.RefClockSource == kExternalSource && !CSetParam::GetInputClkValid())
        CMessageBox box(TXT_MESSAGE, TXT_EXT_CLOCK_INVALID, true, kInvalidClockMs, "", "");
    init();
    Execute();
    return result;
}
