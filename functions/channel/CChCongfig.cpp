/*
 * Holds the output settings of one channel and applies them as soon as a key arrives. Onkey lets
 * the group handle the key, re-executes the target's base group, then its sync and trigger
 * outputs, and finally refreshes the menus through init. CheckRange scales the limit levels by the
 * load rate and keeps a gap between them.
 */
#include "functions/channel/CChCongfig.h"

#include "Param/items/CParamDouble.h"
#include "Param/items/CParamStr.h"
#include "Param/menu/MenuRegistry.h"
#include "Param/screen/RGB.h"
#include "Param/screen/SoftKeyColumn.h"
#include "core/cal/CChCharacter.h"
#include "core/hw/CSetParam.h"
#include "core/state/CSysParam.h"
#include "core/record/ChRecord.h"
#include "core/record/HWinfoCheck.h"
#include "functions/channel/CParamLoad.h"
#include "Param/screen/UiFont.h"

#include <QPainter>
#include <QWidget>

namespace {

constexpr double kGap = 0.002;  // V into an open circuit

// Texts of CH1; CH2's are six further on.
constexpr int kSyncText = 144, kInversionText = 145, kLoadText = 146, kLimitText = 147, kHighText = 148,
              kLowText = 149;
constexpr int kCh2Texts = 6;

constexpr int kTitlePoints = 19;

}  // namespace

CChCongfig::CChCongfig(CH_Num owner, CH_Num target, const _MenuTEXT* text, int* selection)
    : CGroupParam(target, text, selection), m_target(target) {
    SetMenuType(MT_DIR);
    // The items work on the target's record although they are created with the owner's channel
    // number.
    HWinfoParam& rec = ChRecord(target);
    // CH2's inversion label, for example, is text 145 + 6 = 151.
    const int shift = target == CH2 ? kCh2Texts : 0;
    auto label = [shift](int i) { return CLan::MStr(MSTR_INDEX(i + shift)); };
    inversion = new CParamStr(owner, label(kInversionText), rec.Invert, 2, CLan::TStr(TXT_OFF), CLan::TStr(TXT_ON));
    syncOut = new CParamStr(owner, label(kSyncText), rec.SyncOut, 3, CLan::TStr(TXT_OFF), CLan::TStr(TXT_ON),
                            CLan::TStr(TXT_INVERSION));
    load = new CParamLoad(owner, label(kLoadText), rec.Load, UINT_OHM, HWinfoCheck::kLoad.lo, HWinfoCheck::kLoad.hi, 10,
                          1, 0);
    ampLimit = new CParamStr(owner, label(kLimitText), rec.AmpLimitOn, 2, CLan::TStr(TXT_OFF), CLan::TStr(TXT_ON));
    ampHigh = new CParamDouble(owner, label(kHighText), rec.AmpLimitHigh, UINT_VOLTAGE, 5, 0, 0, 0.001);
    ampLow = new CParamDouble(owner, label(kLowText), rec.AmpLimitLow, UINT_VOLTAGE, 5, 0, 0, 0.001);
    // Gives the levels a valid open-circuit range from the start; CheckRange later replaces it
    // with the one for the actual load.
    SetLevelRanges(1.0);
    for (CParam* item : {static_cast<CParam*>(inversion), static_cast<CParam*>(syncOut),
                         static_cast<CParam*>(load), static_cast<CParam*>(ampLimit),
                         static_cast<CParam*>(ampHigh), static_cast<CParam*>(ampLow)})
        Add(item, -1);
    // Building the page therefore already writes the target's sync output and trigger connector.
    Execute();
}

// Groups live until the program ends; this matters to short-lived ones (tests).
CChCongfig::~CChCongfig() {
    delete ampLow;
    delete ampHigh;
    delete ampLimit;
    delete load;
    delete syncOut;
    delete inversion;
}

void CChCongfig::SetLevelRanges(double r) {
    // The two ranges are offset by the gap so that there is room for it at either end. With a half
    // of 10 V and r = 1, high runs from -9.998 to 10 and low from -10 to 9.998; r = 0.5 halves all
    // four.
    const double half = MAX_VPP / 2;
    ampHigh->GetData()->Set((kGap - half) * r, half * r, -1.0, -1);
    ampLow->GetData()->Set(-half * r, (half - kGap) * r, -1.0, -1);
}

RUN_INFO CChCongfig::CheckRange() {
    const double r = CChCharacter::GetLoadRate(m_target);
    SetLevelRanges(r);
    ampHigh->CheckRange();
    ampLow->CheckRange();
    const double g = kGap * r;
    const double high = ampHigh->DoubleValue(), low = ampLow->DoubleValue();
    if (Cur() == ampLow) {
        // With r = 1 and high at 1 V, raising low to 1 V pushes high to 1.002 V. The pushed level
        // stays inside its own range, because low cannot exceed the top less one gap.
        if (low + g > high) ampHigh->SetValue(low + g);
    } else if (high - g < low) {
        ampLow->SetValue(high - g);
    }
    return RUN_OK;
}

RUN_INFO CChCongfig::Execute() {
    SysParam.SetChSYNC_Param(m_target);
    CSysParam::VerdictTrogIO(m_target);
    CSetParam::SetTrigIO(m_target, TRIG_OUT_OFF);
    return RUN_OK;
}

RUN_INFO CChCongfig::Onkey(KBD_KEY key, int) {
    // The key's count is not passed on, so a call counts as a single step.
    const RUN_INFO r = CGroupParam::Onkey(key, 1);
    // Runs whatever the group made of the key, and is skipped while the target has no base group.
    if (CGroupParam* base = SysParam[m_target][SLOT_BASE]) base->Execute();
    Execute();
    init();
    return r;
}

// The utility menu's init may init its selected entry, this page: once is enough.
void CChCongfig::init() {
    // Breaks the circle in which the utility menu's init calls back into this one.
    if (m_inInit) return;
    m_inInit = true;
    if (SysParam.pUtility) SysParam.pUtility->init();
    MenuRegistry::UpdateMainUI();
    m_inInit = false;
}

void CChCongfig::ShowTitle(QWidget* widget) {
    if (widget) DrawTitle(widget, GetAlias(), kTitlePoints);
}
