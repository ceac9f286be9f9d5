// The change road: what runs after every key and every remote change, and
// the outputs derived from the settings record.
#include "core/state/CChangeRoad.h"

#include "Param/menu/CGroupParam.h"
#include "Param/menu/MenuDialogs.h"
#include "Param/menu/MenuRegistry.h"
#include "core/cal/CChCharacter.h"
#include "core/hw/CSetParam.h"
#include "core/state/CSysParam.h"
#include "core/record/ChRecord.h"

#include <QDebug>
#include <cstring>

namespace {

// Byte offset into the record where CalcEccHWinfo starts to compare, so a record that differs only
// in bytes 0 to 3 counts as unchanged.
constexpr int kCheckedFrom = 4;  // the check word is left out of the comparison
constexpr int kRoadSourceExternal = 1;
constexpr double kSyncLimit = 5e7;
constexpr unsigned kFskTrigReg = 162;

}  // namespace

CGroupParam* CChangeRoad::Top() { return CSysParam::GetTopMenu(); }

// Change detection -----------------------------------------------------------

bool CChangeRoad::CalcEccHWinfo() {
    const auto* now = reinterpret_cast<const unsigned char*>(&HWinfo);
    // A raw byte comparison: a field written with the value it already had is no change, and a
    // field changed and put back before the next snapshot goes unnoticed.
    return std::memcmp(now + kCheckedFrom, WareInfoBak + kCheckedFrom, sizeof WareInfoBak - kCheckedFrom) != 0;
}

void CChangeRoad::UpdatedHWinfo() { std::memcpy(WareInfoBak, &HWinfo, sizeof WareInfoBak); }

// The key's road -------------------------------------------------------------

RUN_INFO CChangeRoad::Onkey(KBD_KEY key, int count) {
    // With no active menu the key counts as not handled, yet the range checks and the wave below
    // still run for the top group.
    const RUN_INFO r = m_state.ActiveMenu() ? m_state.ActiveMenu()->Onkey(key, count) : RUN_NOT_HANDLED;
    // The key may have changed the active menu: its channel is the new one's.
    const CH_Num ch = m_state.ActiveMenu() ? m_state.ActiveMenu()->CH() : CH_SYSTEM;
    if (Top()) {
        // A panel, a system menu or a channel without a mode has just the top group to bring up to
        // date; a channel in a mode has two groups sharing one record.
        if (!IsAnalog(ch) || m_state.IsBase(ch)) {
            Top()->UpdateItem();
            Top()->CreatWave();
            if (CalcEccHWinfo()) Top()->Execute();
        } else {
            CGroupParam* base = m_state[ch][SLOT_BASE];
            CGroupParam* mode = m_state[ch][SLOT_MODE];
            // The group on top checks its range first, so the other one is checked against what
            // the top one left. With the mode on top the order is mode, base; otherwise base,
            // mode.
            CGroupParam* first = mode == Top() ? mode : base;
            CGroupParam* second = mode == Top() ? base : mode;
            if (first) first->CheckRange();
            if (second) second->CheckRange();
            Top()->CreatWave();
            if (CalcEccHWinfo()) {
                // The hardware order is fixed, mode before base, whichever is on top. The snapshot
                // is not renewed here, so UpdatedSetting below still sees the difference.
                if (mode) mode->Execute();
                if (base) base->Execute();
            }
            Top()->SetLineEdit(MenuRegistry::Dialogs().LineEdit());
        }
    }
    UpdateHelp();
    // For a key nobody handled the snapshot stays old, so a difference in the record remains
    // pending until the next UpdatedSetting.
    if (r != RUN_NOT_HANDLED) UpdatedSetting();
    return r;
}

void CChangeRoad::UpdatedSetting() {
    if (CalcEccHWinfo()) {
        SetChSYNC_Param(CH1);
        SetChSYNC_Param(CH2);
        SetFSK_TrigType();
        if (Top() && IsAnalog(Top()->CH())) CSetParam::Channels_SYNC();
    }
    m_state.UpdateLED();
    UpdateHelp();
    // Has to come last: once the snapshot is taken, CalcEccHWinfo reports no difference and the
    // sync and trigger outputs above would be skipped.
    UpdatedHWinfo();
}

void CChangeRoad::UpdateTopMenu(CGroupParam* g) {
    if (!g) return;
    g->UpdateItem();
    // The group becomes the top one before UpdateMenu runs, because the steps from here on read
    // Top().
    m_state.SetTopMenu(g);
    m_state.SetTopCh(g->CH());
    UpdateMenu(g);
    m_state.EnUpdateBackground();
    if (m_state.pDigital) m_state.pDigital->InitShow();
    if (m_state.pCounter) m_state.pCounter->InitShow();
    Top()->CheckRange();
    Top()->CreatWave();
    RebuildPreviewsForLayout();
    Top()->Execute();
    if (m_state.pHelp) MenuRegistry::Dialogs().UpdateHelp(*m_state.pHelp, QByteArray(g->GetName()), QByteArray(g->GetHelp()));
}

void CChangeRoad::RebuildPreviewsForLayout() {
    const bool narrow = m_state.IsOpenCntDgt();
    // Nothing to do while the layout is the one the previews were built for. The top group is left
    // out below because UpdateTopMenu has just created its wave.
    if (narrow == m_previewsNarrow) return;
    m_previewsNarrow = narrow;
    for (CH_Num ch : {CH1, CH2}) {
        CGroupParam* top = m_state[ch][SLOT_TOP];
        if (top && top != Top()) top->CreatWave();
    }
}

void CChangeRoad::UpdateMenu(CGroupParam* g) {
    if (!g) return;
    g->init();
    g->CheckRange();
    g->CreatWave();
    // Shown before its Execute, whose carrier step may open a box over the
    // screen, and again after, for the items that Execute laid out anew.
    ShowMenu(g);
    g->Execute();
    ShowMenu(g);
}

void CChangeRoad::ShowMenu(CGroupParam* g) {
    g->SetFocusObj(g);
    g->OpenSub(1);
    g->SetLineEdit(MenuRegistry::Dialogs().LineEdit());
    g->activateCurItem();
}

void CChangeRoad::UpdateDisp(MSTR_INDEX i) {
    MenuDialogs& dialogs = MenuRegistry::Dialogs();
    if (!m_state.pHelp || dialogs.HelpHidden(*m_state.pHelp)) return;
    dialogs.UnLockHelp();
    const _MenuTEXT* text = CLan::MStr(i);
    dialogs.UpdateHelp(*m_state.pHelp, QByteArray(*text->name), QByteArray(*text->help));
}

void CChangeRoad::UpdateHelp() {
    MenuDialogs& dialogs = MenuRegistry::Dialogs();
    if (m_state.pHelp && !dialogs.HelpHidden(*m_state.pHelp)) dialogs.InitHelp(*m_state.pHelp);
}

// Manual trigger, sync output, FSK trigger --------------------------------------

void CChangeRoad::Trigger() {
    // Outside the manual trigger no pulse is sent, but the help text changes either way.
    if (m_state.IsManual()) CSetParam::SetManualTrig(Top()->CH());
    UpdateDisp(MSTR_INDEX(9));
}

void CChangeRoad::SetChSYNC_Param(CH_Num ch) {
    if (!IsAnalog(ch)) return;
    const HWinfoParam& r = ChRecord(ch);
    // A channel that is off or idle, or plain noise, which has no period, gets no sync signal.
    if (!m_state.ChState(ch) || r.WorkMode == WORK_IDLE || (m_state.IsBase(ch) && r.BaseWave == WAVE_NOISE)) {
        CSetParam::SetSyncOut(ch, 0);
        return;
    }
    double f;
    if (m_state.IsBase(ch)) {
        f = m_state.GetBaseWaveFre(ch);
    } else if (m_state.IsMod(ch)) {
        // An external source has no frequency known here, so the sync follows the carrier; an
        // internal one gives the modulating frequency.
        f = r.Source == kRoadSourceExternal ? m_state.GetBaseWaveFre(ch) : m_state.GetModWaveFre(ch);
    } else {
        const double t = m_state.GetModWaveTime(ch);
        // Written as a negation so that a NaN is caught along with zero and negative times. The
        // sync output then stays as it was last set.
        if (!(t > 0)) {
            qDebug("!!!!!!!!!!!!!!!!!ModTime Erro");
            return;
        }
        // One sync period for each sweep or burst period: 0.01 s gives 100 Hz.
        f = 1 / t;
    }
    const double limit = std::min(kSyncLimit, Bandwidth.MaxPulseFre);
    // A non-finite or non-positive limit would never end the halving.
    if (limit > 0)
        while (f > limit) f /= 2;
    CSetParam::SetSYNCMode(ch, false);
    CSetParam::SetSyncParam(ch, f, 50.0, 4.2e-9, 4.2e-9);
    CSetParam::SetSyncOut(ch, r.SyncOut);
}

void CChangeRoad::SetFSK_TrigType() {
    bool a = false, b = false;
    const bool bothBase = m_state.IsBase(CH1) && m_state.IsBase(CH2);
    // With both channels continuous, or both off, the trigger types are cleared and a and b stay
    // false, so both registers are written with 0.
    if (!bothBase && (m_state.ChState(CH1) || m_state.ChState(CH2))) {
        const auto t = (unsigned char)HWinfo.TrigConnector;
        CSetParam::SetFSK_TrigType(CH1, t);
        a = HWinfo.Ch[0].Source != 0;
        if (m_state.ChState(CH2)) {
            CSetParam::SetFSK_TrigType(CH2, t);
            b = HWinfo.Ch[1].Source != 0;
        } else {
            CSetParam::SetFSK_TrigType(CH2, 0);
        }
    } else {
        CSetParam::SetFSK_TrigType(CH1, 0);
        CSetParam::SetFSK_TrigType(CH2, 0);
    }
    CSetParam::SetFPGA_reg(CH1, kFskTrigReg, (unsigned char)a);
    CSetParam::SetFPGA_reg(CH2, kFskTrigReg, (unsigned char)b);
}
