// The actions of the function keys and their remote equivalents: base waves,
// modes, channels and panels, menus rebuilt from the record, channel copy and
// the factory settings.
#include "Param/menu/CGroupParam.h"
#include "Param/menu/MenuDialogs.h"
#include "Param/menu/MenuRegistry.h"
#include "core/CSetParam.h"
#include "core/CSysParam.h"
#include "core/ChRecord.h"
#include "core/HWinfoStore.h"
#include "platform/Root.h"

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

// When a key arrives with a panel channel, the last top analog channel stands in, so Block gets an
// analog channel.
CH_Num Analog(CH_Num ch) { return IsAnalog(ch) ? ch : CSysParam::GetTopSignCh(); }

}  // namespace

// ON and OFF ignore the current state; every other mode inverts isOn, so a second press of the
// same key switches back.
bool CSysParam::Wanted(enumOptMode mode, bool isOn) {
    if (mode == OPT_ON) return true;
    if (mode == OPT_OFF) return false;
    return !isOn;
}

// Base waves -------------------------------------------------------------------

void CSysParam::SetBaseWaveKey(CH_Num ch, GroupSlot slot, BASE_WAVE_TYPE wave) {
    ch = Analog(ch);
    CHParam& b = Block(ch);
    CGroupParam* g = b[slot];
    // The running mode's menu may refuse the wave. It is asked before any slot or record is
    // touched, so a refused key leaves the channel as it was.
    if (!IsBase(ch) && b[SLOT_MODE]) {
        LAN_INDEX text = LAN_INDEX_FIRST;
        if (b[SLOT_MODE]->IsLimit_Waveform(wave, text, nullptr)) {
            Refusal(text, RUN_INFO_PROMPT_MS);
            return;
        }
    }
    b[SLOT_BASE] = g;
    SetBaseWave(ch, wave);
    // DC puts the channel in the idle work mode, ending a running mode. Another wave returns only
    // an idle channel to continuous, so a sweep in progress stays a sweep with a new carrier.
    if (wave == WAVE_DC)
        SetWorkMode(ch, WORK_IDLE);
    else if (IsWorkMode(ch, WORK_IDLE))
        SetWorkMode(ch, WORK_CONTINUOUS);
    b[SLOT_TOP] = g;
    UpdateTopMenu(g);
}

void CSysParam::SetSine(CH_Num ch) { SetBaseWaveKey(ch, SLOT_SINE, WAVE_SINE); }
void CSysParam::SetSquare(CH_Num ch) { SetBaseWaveKey(ch, SLOT_SQUARE, WAVE_SQUARE); }
void CSysParam::SetRamp(CH_Num ch) { SetBaseWaveKey(ch, SLOT_RAMP, WAVE_RAMP); }
void CSysParam::SetPulse(CH_Num ch) { SetBaseWaveKey(ch, SLOT_PULSE, WAVE_PULSE); }
void CSysParam::SetNoise(CH_Num ch) { SetBaseWaveKey(ch, SLOT_NOISE, WAVE_NOISE); }
void CSysParam::SetArb(CH_Num ch) { SetBaseWaveKey(ch, SLOT_ARB, WAVE_ARB); }
void CSysParam::SetHarmonic(CH_Num ch) { SetBaseWaveKey(ch, SLOT_HARMONIC, WAVE_HARMONIC); }
void CSysParam::SetDC(CH_Num ch) { SetBaseWaveKey(ch, SLOT_DC, WAVE_DC); }

// Modes ------------------------------------------------------------------------

bool CSysParam::ModeOnTop(CH_Num ch) {
    // The mode keys count a mode as on only while its menu is also the top menu. With AM running
    // and the base menu on top, a toggle therefore brings the modulation menu back instead of
    // ending the mode.
    CGroupParam* mode = Block(ch)[SLOT_MODE];
    return mode && IsTopMenu(mode);
}

// Back to the continuous mode with the base group on top.
void CSysParam::ModeOff(CH_Num ch) {
    CHParam& b = Block(ch);
    SetWorkMode(ch, WORK_CONTINUOUS);
    b[SLOT_TOP] = b[SLOT_BASE];
    UpdateTopMenu(b[SLOT_BASE]);
}

void CSysParam::SetMod(CH_Num ch, enumOptMode mode) {
    if (!IsAnalog(ch)) return;
    UpdateDisp(kHelpMod);
    CHParam& b = Block(ch);
    if (!Wanted(mode, IsMod(ch) && ModeOnTop(ch))) {
        ModeOff(ch);
        return;
    }
    HWinfoParam& r = ChRecord(ch);
    // Pulse can carry only PWM and SUM here. Any other stored type, AM for example, is reported
    // and replaced by PWM before SetModWork runs, and the waveform check further down is skipped
    // for pulse.
    if (r.BaseWave == WAVE_PULSE) {
        if (r.ModType != MOD_PWM && r.ModType != MOD_SUM) {
            SetTopCh(ch);
            // The type number is added to the index of the AM text, so the carrier texts must lie
            // in the order of the modulation types.
            Refusal(LAN_INDEX(TXT_CARRIER_AM + MOD_PWM), RUN_INFO_PROMPT_MS);
            r.ModType = MOD_PWM;
        }
        SetModWork(ch);
        SetModMenuToTop(ch);
        return;
    }
    SetModWork(ch);
    SetModMenuToTop(ch);
    // The mode's group returns the wave it can work with. When that differs from the wave read
    // here, the base menu is looked up again and executed, so that SLOT_BASE follows.
    const BASE_WAVE_TYPE before = *BaseWave(ch);
    RUN_INFO info = RUN_OK;
    if (b[SLOT_MODE] && b[SLOT_MODE]->WaveformLimit(*BaseWave(ch), info) != before) {
        b[SLOT_BASE] = BaseMenu(ch);
        if (b[SLOT_BASE]) b[SLOT_BASE]->Execute();
    }
}

void CSysParam::SetModMenu(CH_Num ch) {
    if (!IsAnalog(ch)) return;
    CHParam& b = Block(ch);
    b[SLOT_MODE] = ModMenu(ch);
    if (b[SLOT_TOP]) b[SLOT_TOP]->release();
    b[SLOT_TOP] = b[SLOT_MODE];
    CGroupParam* m = b[SLOT_MODE];
    if (!m) return;
    m->SetLineEdit(MenuRegistry::Dialogs().LineEdit());
    m->SetFocusObj(m);
    m->OpenSub(1);
    m->SetLineEdit(MenuRegistry::Dialogs().LineEdit());
    m->activateCurItem();
}

// SetModMenu only fills the slots and prepares the group, which is enough for InitChMenu. This
// variant also makes the group the top menu.
void CSysParam::SetModMenuToTop(CH_Num ch) {
    SetModMenu(ch);
    if (IsAnalog(ch)) UpdateTopMenu(Block(ch)[SLOT_MODE]);
}

void CSysParam::SetSweep(CH_Num ch, enumOptMode mode) {
    if (!IsAnalog(ch)) return;
    UpdateDisp(kHelpSweep);
    CHParam& b = Block(ch);
    if (!Wanted(mode, IsSweep(ch) && ModeOnTop(ch))) {
        ModeOff(ch);
        return;
    }
    b[SLOT_MODE] = b[SLOT_TOP] = b[SLOT_SWEEP];
    SetWorkMode(ch, WORK_SWEEP);
    UpdateTopMenu(b[SLOT_TOP]);
}

void CSysParam::SetBurstMenu(CH_Num ch) {
    if (!IsAnalog(ch)) return;
    CHParam& b = Block(ch);
    // The type is read from the first item of the SLOT_BURST_NCYC group, whichever burst group was
    // last in use; a missing or empty group counts as type 0. The three burst groups lie in
    // consecutive slots, so type 2 picks SLOT_BURST_NCYC + 2, and a value outside 0 to 2 must not
    // reach the index.
    int type = 0;
    if (b[SLOT_BURST_NCYC] && b[SLOT_BURST_NCYC]->Size() > 0) (*b[SLOT_BURST_NCYC])[0]->GetValue(type);
    if (type < 0 || type > 2) type = 0;
    b[SLOT_MODE] = b[SLOT_BURST_NCYC + type];
    SetWorkMode(ch, WORK_BURST);
    b[SLOT_TOP] = b[SLOT_MODE];
}

void CSysParam::SetBurst(CH_Num ch, enumOptMode mode) {
    if (!IsAnalog(ch)) return;
    UpdateDisp(kHelpBurst);
    if (!Wanted(mode, IsBurst(ch) && ModeOnTop(ch))) {
        ModeOff(ch);
        return;
    }
    SetBurstMenu(ch);
    UpdateTopMenu(Block(ch)[SLOT_MODE]);
}

// Channels and panels ----------------------------------------------------------

void CSysParam::SetAnalogCH(CH_Num ch, enumOptMode mode) {
    if (!IsAnalog(ch)) return;
    CHParam& b = Block(ch);
    // Read before the switching and the refreshes, so the menu shown at the end is the one the
    // channel had on entry.
    CGroupParam* top = b[SLOT_TOP];
    // ON and OFF act at once. A toggle changes the state only when the channel is already the top
    // one; otherwise the key just brings it forward. OPT_REFRESH leaves the state as it is.
    if (mode == OPT_ON)
        SetCh(ch, true);
    else if (mode == OPT_OFF)
        SetCh(ch, false);
    else if (mode == OPT_TOGGLE && IsTopCh(ch))
        SetCh(ch, !ChState(ch));
    if (!ChState(ch)) CSetParam::SetChOutput(ch, false);
    auto refresh = [](CGroupParam* g) {
        if (!g) return;
        g->Sel(0);
        g->CheckRange();
        g->Execute();
    };
    refresh(b[SLOT_BASE]);
    if (!IsBase(ch)) refresh(b[SLOT_MODE]);
    UpdateMenu(Block(CH_Num(1 - ch))[SLOT_TOP]);
    UpdateDisp(kHelpCh[ch]);
    UpdateTopMenu(top);
}

void CSysParam::SetPanelTop(bool isCounter, enumOptMode mode) {
    const CH_Num panelCh = isCounter ? CH_COUNTER : CH_DIGITAL;
    CGroupParam* group = isCounter ? pCounter : pDigital;
    // A panel counts as on only while its menu is on top. A toggle from a channel menu therefore
    // opens the panel even if it is already running, and a second toggle switches it off.
    const bool on = Wanted(mode, TopMenu && TopMenu->CH() == panelCh);
    CGroupParam* next;
    if (on) {
        SetCh(panelCh, true);
        if (group) group->OpenPanel();
        UpdateDisp(isCounter ? kHelpCounter : kHelpDigital);
        next = group;
    } else {
        SetCh(panelCh, false);
        if (group) {
            group->ClosePanel();
            group->Execute();
        }
        next = m_ch[0][SLOT_TOP];
    }
    UpdateTopMenu(next);
}

void CSysParam::SetCounterCH(enumOptMode mode) { SetPanelTop(true, mode); }
void CSysParam::SetDigitalCH(enumOptMode mode) { SetPanelTop(false, mode); }

void CSysParam::SetSystemPanel(CGroupParam* panel) {
    // A second press on the same system key leaves its menu: the refresh puts the last top analog
    // channel's menu back without changing that channel's on state.
    if (panel && IsTopMenu(panel))
        SetAnalogCH(GetTopSignCh(), OPT_REFRESH);
    else
        UpdateTopMenu(panel);
}

void CSysParam::SetUser() {
    if (TopMenu && TopMenu->CH() > CH_DIGITAL) return;
    SetSystemPanel(pUser);
}

void CSysParam::SetStorage() { SetSystemPanel(pStorage); }
void CSysParam::SetUtility() { SetSystemPanel(pUtility); }

void CSysParam::SetHelp() {
    if (!pHelp) return;
    MenuDialogs& dialogs = MenuRegistry::Dialogs();
    if (dialogs.HelpHidden(*pHelp)) {
        dialogs.ShowHelp(*pHelp);
        dialogs.InitHelp(*pHelp);
        UpdateDisp(kHelpHelp);
    } else {
        dialogs.HideHelp(*pHelp);
        dialogs.ReleaseHelp(*pHelp);
    }
}

// Menus from the record --------------------------------------------------------

void CSysParam::InitChMenu(CH_Num ch) {
    if (!IsAnalog(ch)) return;
    CHParam& b = Block(ch);
    b[SLOT_BASE] = BaseMenu(ch);
    if (b[SLOT_BASE]) {
        b[SLOT_BASE]->CheckRange();
        b[SLOT_BASE]->Execute();
    }
    if (IsSweep(ch))
        b[SLOT_MODE] = b[SLOT_TOP] = b[SLOT_SWEEP];
    else if (IsBurst(ch))
        SetBurstMenu(ch);
    else if (IsMod(ch))
        SetModMenu(ch);
    else
        b[SLOT_TOP] = b[SLOT_BASE];
    UpdateMenu(b[SLOT_TOP]);
}

void CSysParam::InitChsMenu() {
    // Built from a record (start-up, a recalled file): it names the top
    // channel, also where the system menus were on top.
    const CH_Num t = MenuRegistry::StoredTopCh();
    SetTopCh(t);
    InitChMenu(CH1);
    InitChMenu(CH2);
    // SetPanelTop takes a toggle as opening as long as the panel's menu is not on top.
    auto panelIfOn = [this](CH_Num panel) {
        if (!ChState(panel)) return;
        if (panel == CH_DIGITAL)
            SetDigitalCH(OPT_TOGGLE);
        else
            SetCounterCH(OPT_TOGGLE);
    };
    // In the cases below the last call decides which menu is left on top; with CH2 stored, the
    // panels come first, then CH1, then CH2.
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

void CSysParam::PreSetMenu() {
    SetCh(CH_COUNTER, false);
    SetCh(CH_DIGITAL, false);
    for (CH_Num ch : {CH1, CH2}) {
        CHParam& b = Block(ch);
        b[SLOT_BASE] = b[SLOT_TOP] = b[SLOT_SINE];
        b[SLOT_MODE] = b[SLOT_MOD_FIRST + MOD_AM];
        CGroupParam* sine = b[SLOT_SINE];
        if (!sine) continue;
        sine->CreatWave();
        sine->OpenSub(1);
        sine->SetLineEdit(MenuRegistry::Dialogs().LineEdit());
        sine->CheckRange();
        sine->CreatWave();
        sine->Execute();
    }
    UpdateTopMenu(m_ch[0][SLOT_TOP]);
}

// Copy and reset ---------------------------------------------------------------

void CSysParam::ChCopy(CH_Num dst, CH_Num src, bool swap) {
    if (!IsAnalog(dst) || !IsAnalog(src) || dst == src) return;
    const HWinfoParam srcRec = ChRecord(src), dstRec = ChRecord(dst);
    CHParam& d = Block(dst);
    CHParam& s = Block(src);
    if (swap) {
        // Each channel keeps the wave files its settings name.
        std::swap(d.ArbFileInfo, s.ArbFileInfo);
        std::swap(d.ModArbFileInfo, s.ModArbFileInfo);
    } else if (QFileInfo(Root::Path(s.ArbFileInfo.filePath())).isFile()) {
        // A one-way copy takes the wave files only if the file in the source's ArbFileInfo exists;
        // that one test covers both entries. Otherwise the destination keeps its own.
        d.ArbFileInfo = s.ArbFileInfo;
        d.ModArbFileInfo = s.ModArbFileInfo;
    }
    // Any top menu other than channel 2's, a panel or system menu included, counts as channel 1,
    // so the copy ends with an analog menu on top.
    const CH_Num top = TopMenu && TopMenu->CH() == CH2 ? CH2 : CH1;
    // Building the menus may write to the records, so the second pass stores the saved ones again
    // and builds the menus once more from them.
    for (int pass = 0; pass < 2; ++pass) {
        ChRecord(dst) = srcRec;
        if (swap) ChRecord(src) = dstRec;
        InitChMenu(CH_Num(1 - top));
        InitChMenu(top);
        UpdateTopMenu(Block(top)[SLOT_TOP]);
        CSetParam::Channels_SYNC();
    }
}

void CSysParam::SwapCh() {
    // The destination comes first in ChCopy: mode 0 copies CH1 to CH2, mode 1 copies CH2 to CH1,
    // and any other value swaps the two.
    switch (HWinfo.CopyMode) {
    case 0: ChCopy(CH2, CH1, false); break;
    case 1: ChCopy(CH1, CH2, false); break;
    default: ChCopy(CH1, CH2, true); break;
    }
    UpdateDisp(kHelpCopy);
}

void CSysParam::PreSet(int comm) {
    if (MenuRegistry::Dialogs().MessageBox(TXT_MESSAGE, TXT_RESTORE_FACTORY, true, kPresetBoxMs,
                                           *CLan::TStr(TXT_OK), *CLan::TStr(TXT_CANCEL)))
        ResetToFactory(comm);
}

void CSysParam::ResetToFactory(int comm) {
    // The whole record is copied before PreSetHWI overwrites it. Language and USB mode come back
    // after every reset; the LAN mode, address, mask and MAC only when the command came over the
    // LAN, so that the link in use keeps them.
    const HWinfoRecord kept = HWinfo;
    PreSetHWI();
    HWinfo.Language = kept.Language;
    HWinfo.UsbMode = kept.UsbMode;
    if (comm == kLanLink) {
        HWinfo.LanMode = kept.LanMode;
        std::memcpy(HWinfo.LanIp, kept.LanIp, sizeof HWinfo.LanIp);
        std::memcpy(HWinfo.LanMask, kept.LanMask, sizeof HWinfo.LanMask);
        std::memcpy(HWinfo.LanMac, kept.LanMac, sizeof HWinfo.LanMac);
    }
    // The menus are built only after the kept fields are back in the record, and the language
    // comes last.
    PreSetMenu();
    CLan().InitLanguage(false);
}
