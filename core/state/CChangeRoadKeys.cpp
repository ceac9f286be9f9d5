// The actions of the function keys and their remote equivalents: base waves,
// modes, channels and panels, menus rebuilt from the record, channel copy and
// the factory settings.
#include "core/state/CChangeRoad.h"

#include "Param/menu/CGroupParam.h"
#include "Param/menu/MenuDialogs.h"
#include "Param/menu/MenuRegistry.h"
#include "core/hw/CSetParam.h"
#include "core/state/CSysParam.h"
#include "core/record/ChRecord.h"
#include "core/record/HWinfoStore.h"
#include "platform/seams/Root.h"

#include <QFileInfo>

#include <cstring>
#include <utility>

namespace {

constexpr int kLanLink = 2;  // the factory reset came over the LAN link
constexpr int kPresetBoxMs = 600000;

// Help texts of the key actions.
constexpr MSTR_INDEX kHelpCh[2] = {MSTR_INDEX(1), MSTR_INDEX(2)};
constexpr MSTR_INDEX kHelpCounter = MSTR_INDEX(3);
constexpr MSTR_INDEX kHelpDigital = MSTR_INDEX(4);
constexpr MSTR_INDEX kHelpHelp = MSTR_INDEX(7);
constexpr MSTR_INDEX kHelpCopy = MSTR_INDEX(10);
constexpr MSTR_INDEX kHelpMod = MSTR_INDEX(20);
constexpr MSTR_INDEX kHelpSweep = MSTR_INDEX(21);
constexpr MSTR_INDEX kHelpBurst = MSTR_INDEX(22);

void Refusal(LAN_INDEX text, int ms) { MenuRegistry::Dialogs().MessageBox(TXT_MESSAGE, text, true, ms, "", ""); }

// A call for a panel or system channel is redirected to the channel GetTopSignCh names, so the
// wave keys have a channel to act on.
CH_Num Analog(CH_Num ch) { return IsAnalog(ch) ? ch : CSysParam::GetTopSignCh(); }

}  // namespace

bool CChangeRoad::Wanted(enumOptMode mode, bool isOn) {
    if (mode == OPT_ON) return true;
    if (mode == OPT_OFF) return false;
    // Whatever is neither on nor off, OPT_REFRESH included, is treated as a toggle.
    return !isOn;
}

// Base waves -------------------------------------------------------------------

void CChangeRoad::SetBaseWaveKey(CH_Num ch, int slot, BASE_WAVE_TYPE wave) {
    ch = Analog(ch);
    CSysParam::CHParam& b = m_state[ch];
    CGroupParam* g = b[slot];
    // In a mode, the mode's group may refuse the wave. This is asked before anything is written,
    // so a refused key leaves slots, record and top menu as they were.
    if (!m_state.IsBase(ch) && b[SLOT_MODE]) {
        LAN_INDEX text = LAN_INDEX_FIRST;
        if (b[SLOT_MODE]->IsLimit_Waveform(wave, text, nullptr)) {
            Refusal(text, RUN_INFO_PROMPT_MS);
            return;
        }
    }
    b[SLOT_BASE] = g;
    m_state.SetBaseWave(ch, wave);
    // DC runs in the idle work mode, and the next other wave takes the channel back to continuous.
    // A modulation, sweep or burst that accepted the wave keeps running, with the base group on
    // top.
    if (wave == WAVE_DC)
        m_state.SetWorkMode(ch, WORK_IDLE);
    else if (m_state.IsWorkMode(ch, WORK_IDLE))
        m_state.SetWorkMode(ch, WORK_CONTINUOUS);
    b[SLOT_TOP] = g;
    UpdateTopMenu(g);
}

void CChangeRoad::SetSine(CH_Num ch) { SetBaseWaveKey(ch, SLOT_SINE, WAVE_SINE); }
void CChangeRoad::SetSquare(CH_Num ch) { SetBaseWaveKey(ch, SLOT_SQUARE, WAVE_SQUARE); }
void CChangeRoad::SetRamp(CH_Num ch) { SetBaseWaveKey(ch, SLOT_RAMP, WAVE_RAMP); }
void CChangeRoad::SetPulse(CH_Num ch) { SetBaseWaveKey(ch, SLOT_PULSE, WAVE_PULSE); }
void CChangeRoad::SetNoise(CH_Num ch) { SetBaseWaveKey(ch, SLOT_NOISE, WAVE_NOISE); }
void CChangeRoad::SetArb(CH_Num ch) { SetBaseWaveKey(ch, SLOT_ARB, WAVE_ARB); }
void CChangeRoad::SetHarmonic(CH_Num ch) { SetBaseWaveKey(ch, SLOT_HARMONIC, WAVE_HARMONIC); }
void CChangeRoad::SetDC(CH_Num ch) { SetBaseWaveKey(ch, SLOT_DC, WAVE_DC); }

// Modes ------------------------------------------------------------------------

bool CChangeRoad::ModeOnTop(CH_Num ch) {
    CGroupParam* mode = m_state[ch][SLOT_MODE];
    // Tells a mode that is merely running from one whose group is also on top; the mode keys
    // switch off only in the second case.
    return mode && m_state.IsTopMenu(mode);
}

// Back to the continuous mode with the base group on top.
void CChangeRoad::ModeOff(CH_Num ch) {
    CSysParam::CHParam& b = m_state[ch];
    // The work mode changes first, so that the base group is executed as a continuous wave.
    // SLOT_MODE keeps its group.
    m_state.SetWorkMode(ch, WORK_CONTINUOUS);
    b[SLOT_TOP] = b[SLOT_BASE];
    UpdateTopMenu(b[SLOT_BASE]);
}

void CChangeRoad::SetMod(CH_Num ch, enumOptMode mode) {
    if (!IsAnalog(ch)) return;
    UpdateDisp(kHelpMod);
    CSysParam::CHParam& b = m_state[ch];
    // A toggle while AM runs but the sine group is on top brings the AM group up; the next toggle,
    // with AM on top, returns to continuous.
    if (!Wanted(mode, m_state.IsMod(ch) && ModeOnTop(ch))) {
        ModeOff(ch);
        return;
    }
    HWinfoParam& r = ChRecord(ch);
    if (r.BaseWave == WAVE_PULSE) {
        // A pulse carrier takes PWM or SUM here. With AM stored, the message is shown and the type
        // becomes PWM before SetModWork and the menu choice, which follow the record.
        if (r.ModType != MOD_PWM && r.ModType != MOD_SUM) {
            m_state.SetTopCh(ch);
            Refusal(LAN_INDEX(TXT_CARRIER_AM + MOD_PWM), RUN_INFO_PROMPT_MS);
            r.ModType = MOD_PWM;
        }
        m_state.SetModWork(ch);
        SetModMenuToTop(ch);
        return;
    }
    m_state.SetModWork(ch);
    SetModMenuToTop(ch);
    // The wave is copied out before WaveformLimit is asked what carrier the mode permits. If the
    // answer differs, the base slot is looked up again and executed, while the mode's group stays
    // on top.
    const BASE_WAVE_TYPE before = *m_state.BaseWave(ch);
    RUN_INFO info = RUN_OK;
    if (b[SLOT_MODE] && b[SLOT_MODE]->WaveformLimit(*m_state.BaseWave(ch), info) != before) {
        b[SLOT_BASE] = m_state.BaseMenu(ch);
        if (b[SLOT_BASE]) b[SLOT_BASE]->Execute();
    }
}

void CChangeRoad::SetModMenu(CH_Num ch) {
    if (!IsAnalog(ch)) return;
    CSysParam::CHParam& b = m_state[ch];
    b[SLOT_MODE] = m_state.ModMenu(ch);
    // The group leaving the top slot is released before the slot is overwritten, as the slot is
    // the pointer used to reach it.
    if (b[SLOT_TOP]) b[SLOT_TOP]->release();
    b[SLOT_TOP] = b[SLOT_MODE];
    CGroupParam* m = b[SLOT_MODE];
    // Without a group for this modulation both slots are now null, and UpdateTopMenu ignores the
    // null that SetModMenuToTop passes on.
    if (!m) return;
    m->SetLineEdit(MenuRegistry::Dialogs().LineEdit());
    m->SetFocusObj(m);
    m->OpenSub(1);
    m->SetLineEdit(MenuRegistry::Dialogs().LineEdit());
    m->activateCurItem();
}

void CChangeRoad::SetModMenuToTop(CH_Num ch) {
    SetModMenu(ch);
    if (IsAnalog(ch)) UpdateTopMenu(m_state[ch][SLOT_MODE]);
}

void CChangeRoad::SetSweep(CH_Num ch, enumOptMode mode) {
    if (!IsAnalog(ch)) return;
    UpdateDisp(kHelpSweep);
    CSysParam::CHParam& b = m_state[ch];
    if (!Wanted(mode, m_state.IsSweep(ch) && ModeOnTop(ch))) {
        ModeOff(ch);
        return;
    }
    // Mode and top slots both take the sweep group, and UpdateTopMenu then makes it the top menu,
    // which is what ModeOnTop looks for at the next toggle.
    b[SLOT_MODE] = b[SLOT_TOP] = b[SLOT_SWEEP];
    m_state.SetWorkMode(ch, WORK_SWEEP);
    UpdateTopMenu(b[SLOT_TOP]);
}

void CChangeRoad::SetBurstMenu(CH_Num ch) {
    if (!IsAnalog(ch)) return;
    CSysParam::CHParam& b = m_state[ch];
    int type = 0;
    // The burst type is read from the first item of the N-cycle group, whichever burst group is in
    // use. It is an offset from SLOT_BURST_NCYC, so the three burst slots must stay adjacent and
    // in this order: type 2 picks SLOT_BURST_NCYC + 2. Without a group or an item it stays 0.
    if (b[SLOT_BURST_NCYC] && b[SLOT_BURST_NCYC]->Size() > 0) (*b[SLOT_BURST_NCYC])[0]->GetValue(type);
    if (type < 0 || type > 2) type = 0;
    b[SLOT_MODE] = b[SLOT_BURST_NCYC + type];
    m_state.SetWorkMode(ch, WORK_BURST);
    b[SLOT_TOP] = b[SLOT_MODE];
}

void CChangeRoad::SetBurst(CH_Num ch, enumOptMode mode) {
    if (!IsAnalog(ch)) return;
    UpdateDisp(kHelpBurst);
    if (!Wanted(mode, m_state.IsBurst(ch) && ModeOnTop(ch))) {
        ModeOff(ch);
        return;
    }
    SetBurstMenu(ch);
    // SetBurstMenu sets slots and work mode but shows nothing, which lets InitChMenu use it for a
    // channel that is not on top.
    UpdateTopMenu(m_state[ch][SLOT_MODE]);
}

// Channels and panels ----------------------------------------------------------

void CChangeRoad::SetAnalogCH(CH_Num ch, enumOptMode mode) {
    if (!IsAnalog(ch)) return;
    CSysParam::CHParam& b = m_state[ch];
    CGroupParam* top = b[SLOT_TOP];
    if (mode == OPT_ON)
        m_state.SetCh(ch, true);
    else if (mode == OPT_OFF)
        m_state.SetCh(ch, false);
    else if (mode == OPT_TOGGLE && m_state.IsTopCh(ch))
        m_state.SetCh(ch, !m_state.ChState(ch));
    // An output that is to be off is switched off before the groups below are executed again.
    if (!m_state.ChState(ch)) CSetParam::SetChOutput(ch, false);
    auto refresh = [](CGroupParam* g) {
        if (!g) return;
        g->Sel(0);
        g->CheckRange();
        g->Execute();
    };
    refresh(b[SLOT_BASE]);
    if (!m_state.IsBase(ch)) refresh(b[SLOT_MODE]);
    // The other channel (1 - ch turns 0 into 1 and back) is refreshed and shown first;
    // UpdateTopMenu for this channel comes last, so its menu is the one left on the screen.
    UpdateMenu(m_state[CH_Num(1 - ch)][SLOT_TOP]);
    UpdateDisp(kHelpCh[ch]);
    UpdateTopMenu(top);
}

void CChangeRoad::SetPanelTop(bool isCounter, enumOptMode mode) {
    const CH_Num panelCh = isCounter ? CH_COUNTER : CH_DIGITAL;
    CGroupParam* group = isCounter ? m_state.pCounter : m_state.pDigital;
    // A panel that is open but not on top is brought up by a toggle; one already on top is closed.
    const bool on = Wanted(mode, Top() && Top()->CH() == panelCh);
    CGroupParam* next;
    if (on) {
        m_state.SetCh(panelCh, true);
        if (group) group->OpenPanel();
        UpdateDisp(isCounter ? kHelpCounter : kHelpDigital);
        next = group;
    } else {
        m_state.SetCh(panelCh, false);
        if (group) {
            group->ClosePanel();
            group->Execute();
        }
        // Closing a panel leads to the CH1 group, whichever channel was on top before the panel
        // opened.
        next = m_state[CH1][SLOT_TOP];
    }
    UpdateTopMenu(next);
}

void CChangeRoad::SetCounterCH(enumOptMode mode) { SetPanelTop(true, mode); }
void CChangeRoad::SetDigitalCH(enumOptMode mode) { SetPanelTop(false, mode); }

void CChangeRoad::SetSystemPanel(CGroupParam* panel) {
    // Pressing the key of the panel already on top leaves it for the analog channel, whose on or
    // off state OPT_REFRESH keeps.
    if (panel && m_state.IsTopMenu(panel))
        SetAnalogCH(m_state.GetTopSignCh(), OPT_REFRESH);
    else
        UpdateTopMenu(panel);
}

void CChangeRoad::SetUser() {
    // While the top group belongs to a channel numbered above CH_DIGITAL the key does nothing.
    if (Top() && Top()->CH() > CH_DIGITAL) return;
    SetSystemPanel(m_state.pUser);
}

void CChangeRoad::SetStorage() { SetSystemPanel(m_state.pStorage); }
void CChangeRoad::SetUtility() { SetSystemPanel(m_state.pUtility); }

void CChangeRoad::SetHelp() {
    if (!m_state.pHelp) return;
    MenuDialogs& dialogs = MenuRegistry::Dialogs();
    if (dialogs.HelpHidden(*m_state.pHelp)) {
        dialogs.ShowHelp(*m_state.pHelp);
        dialogs.InitHelp(*m_state.pHelp);
        // Comes after ShowHelp, because UpdateDisp ignores a hidden help pane.
        UpdateDisp(kHelpHelp);
    } else {
        dialogs.HideHelp(*m_state.pHelp);
        dialogs.ReleaseHelp(*m_state.pHelp);
    }
}

// Menus from the record --------------------------------------------------------

void CChangeRoad::InitChMenu(CH_Num ch) {
    if (!IsAnalog(ch)) return;
    CSysParam::CHParam& b = m_state[ch];
    // The base group is chosen and executed before the mode, which works on top of that carrier.
    // For a continuous channel SLOT_MODE is left as it was.
    b[SLOT_BASE] = m_state.BaseMenu(ch);
    if (b[SLOT_BASE]) {
        b[SLOT_BASE]->CheckRange();
        b[SLOT_BASE]->Execute();
    }
    if (m_state.IsSweep(ch))
        b[SLOT_MODE] = b[SLOT_TOP] = b[SLOT_SWEEP];
    else if (m_state.IsBurst(ch))
        SetBurstMenu(ch);
    else if (m_state.IsMod(ch))
        SetModMenu(ch);
    else
        b[SLOT_TOP] = b[SLOT_BASE];
    // Shows the channel's group without making it the top menu, so both channels can be built in
    // turn; the caller decides which ends on top.
    UpdateMenu(b[SLOT_TOP]);
}

void CChangeRoad::InitChsMenu() {
    // Built from a record (start-up, a recalled file): it names the top
    // channel, also where the system menus were on top.
    const CH_Num t = MenuRegistry::StoredTopCh();
    m_state.SetTopCh(t);
    InitChMenu(CH1);
    InitChMenu(CH2);
    auto panelIfOn = [this](CH_Num panel) {
        if (!m_state.ChState(panel)) return;
        if (panel == CH_DIGITAL)
            SetDigitalCH(OPT_TOGGLE);
        else
            SetCounterCH(OPT_TOGGLE);
    };
    // Each call below puts its own group on top, so the stored channel is handled last. With CH2
    // stored, the panels that are on come first, then CH1, then CH2.
    switch (t) {
    case CH1:
    case CH2:
        panelIfOn(CH_DIGITAL);
        panelIfOn(CH_COUNTER);
        SetAnalogCH(CH_Num(1 - t), OPT_REFRESH);
        SetAnalogCH(t, OPT_REFRESH);
        break;
    case CH_COUNTER:
        SetAnalogCH(CH2, OPT_REFRESH);
        SetAnalogCH(CH1, OPT_REFRESH);
        panelIfOn(CH_DIGITAL);
        SetCounterCH(OPT_TOGGLE);
        break;
    case CH_DIGITAL:
        SetAnalogCH(CH2, OPT_REFRESH);
        SetAnalogCH(CH1, OPT_REFRESH);
        panelIfOn(CH_COUNTER);
        panelIfOn(CH_DIGITAL);
        break;
    default:
        break;
    }
}

void CChangeRoad::PreSetMenu() {
    m_state.SetCh(CH_COUNTER, false);
    m_state.SetCh(CH_DIGITAL, false);
    for (CH_Num ch : {CH1, CH2}) {
        CSysParam::CHParam& b = m_state[ch];
        b[SLOT_BASE] = b[SLOT_TOP] = b[SLOT_SINE];
        b[SLOT_MODE] = b[SLOT_MOD_FIRST + MOD_AM];
        CGroupParam* sine = b[SLOT_SINE];
        if (!sine) continue;
        sine->CreatWave();
        sine->OpenSub(1);
        sine->SetLineEdit(MenuRegistry::Dialogs().LineEdit());
        sine->CheckRange();
        // The wave is created again because CheckRange may have moved values since the first call,
        // and Execute should follow a wave that matches them.
        sine->CreatWave();
        sine->Execute();
    }
    UpdateTopMenu(m_state[CH1][SLOT_TOP]);
}

// Copy and reset ---------------------------------------------------------------

void CChangeRoad::ChCopy(CH_Num dst, CH_Num src, bool swap) {
    if (!IsAnalog(dst) || !IsAnalog(src) || dst == src) return;
    // Both records are copied before anything is written; a swap would otherwise read a record
    // already overwritten.
    const HWinfoParam srcRec = ChRecord(src), dstRec = ChRecord(dst);
    CSysParam::CHParam& d = m_state[dst];
    CSysParam::CHParam& s = m_state[src];
    if (swap) {
        // Each channel keeps the wave files its settings name.
        std::swap(d.ArbFileInfo, s.ArbFileInfo);
        std::swap(d.ModArbFileInfo, s.ModArbFileInfo);
    } else if (QFileInfo(Root::Path(s.ArbFileInfo.filePath())).isFile()) {
        d.ArbFileInfo = s.ArbFileInfo;
        d.ModArbFileInfo = s.ModArbFileInfo;
    }
    const CH_Num top = Top() && Top()->CH() == CH2 ? CH2 : CH1;
    // Both passes start from the copies taken above, so the second repeats the swap rather than
    // undoing it, and settings altered by the first pass's range checks are restored and checked
    // again with both channels in place.
    for (int pass = 0; pass < 2; ++pass) {
        ChRecord(dst) = srcRec;
        if (swap) ChRecord(src) = dstRec;
        InitChMenu(CH_Num(1 - top));
        // The top channel is built after the other one, so that its menu is shown last.
        InitChMenu(top);
        UpdateTopMenu(m_state[top][SLOT_TOP]);
        CSetParam::Channels_SYNC();
    }
}

void CChangeRoad::SwapCh() {
    switch (HWinfo.CopyMode) {
    // Mode 0 copies CH1 to CH2, mode 1 copies CH2 to CH1, and every other value swaps them.
    case 0: ChCopy(CH2, CH1, false); break;
    case 1: ChCopy(CH1, CH2, false); break;
    default: ChCopy(CH1, CH2, true); break;
    }
    UpdateDisp(kHelpCopy);
}

void CChangeRoad::PreSet(int comm) {
    if (MenuRegistry::Dialogs().MessageBox(TXT_MESSAGE, TXT_RESTORE_FACTORY, true, kPresetBoxMs,
                                           *CLan::TStr(TXT_OK), *CLan::TStr(TXT_CANCEL)))
        ResetToFactory(comm);
}

void CChangeRoad::ResetToFactory(int comm) {
    // A full copy, since PreSetHWI overwrites the record from which language, USB mode and, for a
    // LAN reset, the network settings are put back.
    const HWinfoRecord kept = HWinfo;
    PreSetHWI();
    HWinfo.Language = kept.Language;
    HWinfo.UsbMode = kept.UsbMode;
    // A reset that came over the LAN keeps mode, address, mask and MAC, so the link that carried
    // it is not moved to other settings. From any other source these take their factory values.
    if (comm == kLanLink) {
        HWinfo.LanMode = kept.LanMode;
        std::memcpy(HWinfo.LanIp, kept.LanIp, sizeof HWinfo.LanIp);
        std::memcpy(HWinfo.LanMask, kept.LanMask, sizeof HWinfo.LanMask);
        std::memcpy(HWinfo.LanMac, kept.LanMac, sizeof HWinfo.LanMac);
    }
    // The menus are rebuilt once the kept fields are back, so that the groups execute on the
    // finished record.
    PreSetMenu();
    CLan().InitLanguage(false);
}
