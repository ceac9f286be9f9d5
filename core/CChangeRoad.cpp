// The change road of the state model: what runs after every key and every
// remote change, and the outputs derived from the settings record.
#include "Param/menu/CGroupParam.h"
#include "Param/menu/MenuDialogs.h"
#include "Param/menu/MenuRegistry.h"
#include "core/CChCharacter.h"
#include "core/CSetParam.h"
#include "core/CSysParam.h"
#include "core/ChRecord.h"

#include <QDebug>
#include <cstring>

namespace {

constexpr int kCheckedFrom = 4;  // the check word is left out of the comparison
constexpr int kRoadSourceExternal = 1;
constexpr int kSourceManual = 2;
constexpr double kSyncLimit = 5e7;
constexpr unsigned kFskTrigReg = 162;

// LED word bits (set = lit).
enum LedBit : unsigned {
    LED_NOISE = 0x0001,
    LED_CH1 = 0x0002,
    LED_ARB = 0x0004,
    LED_COUNTER = 0x0008,
    LED_DIGITAL = 0x0010,
    LED_HARMONIC = 0x0100,
    LED_DC = 0x0200,
    LED_TRIG = 0x0400,
    LED_CH2 = 0x0800,
    LED_SINE = 0x1000,
    LED_SQUARE = 0x2000,
    LED_RAMP = 0x4000,
    LED_PULSE = 0x8000,
    // LedSatus never sets this bit, so the remote letters A, R, U and W, which map to it, read as
    // 0 in every state.
    LED_NEVER = 0x800000,
};

unsigned WaveLed(BASE_WAVE_TYPE wave) {
    switch (wave) {
    case WAVE_SQUARE: return LED_SQUARE;
    case WAVE_RAMP: return LED_RAMP;
    case WAVE_PULSE: return LED_PULSE;
    case WAVE_NOISE: return LED_NOISE;
    case WAVE_ARB: return LED_ARB;
    case WAVE_HARMONIC: return LED_HARMONIC;
    case WAVE_DC: return LED_DC;
    default: return LED_SINE;
    }
}

// Key letters of the remote LED query.
struct KeyLetter {
    char letter;
    unsigned bit;
};
constexpr KeyLetter kKeyLetters[] = {
    {'B', LED_DIGITAL}, {'C', LED_COUNTER}, {'G', LED_SINE}, {'H', LED_NOISE},    {'I', LED_SQUARE},
    {'J', LED_RAMP},    {'K', LED_PULSE},   {'L', LED_ARB},  {'M', LED_HARMONIC}, {'N', LED_DC},
    {'O', LED_CH1},     {'P', LED_CH2},     {'Q', LED_TRIG}, {'A', LED_NEVER},    {'R', LED_NEVER},
    {'U', LED_NEVER},   {'W', LED_NEVER},
};

}  // namespace

// Change detection -----------------------------------------------------------

bool CSysParam::CalcEccHWinfo() {
    // Compares raw bytes from offset 4 on, so any differing byte counts as a change. A setting
    // that is altered and put back before the test counts as unchanged.
    const auto* now = reinterpret_cast<const unsigned char*>(&HWinfo);
    return std::memcmp(now + kCheckedFrom, WareInfoBak + kCheckedFrom, sizeof WareInfoBak - kCheckedFrom) != 0;
}

bool CSysParam::IsUpdatedHWinfo(bool) { return CalcEccHWinfo(); }

// Taking the new snapshot is what ends a change: until then each call of IsUpdatedHWinfo keeps
// returning true.
void CSysParam::UpdatedHWinfo() { std::memcpy(WareInfoBak, &HWinfo, sizeof WareInfoBak); }

// The key's road -------------------------------------------------------------

RUN_INFO CSysParam::Onkey(KBD_KEY key, int count) {
    // The active menu may edit the settings record here. Everything below derives the waveform,
    // hardware state and help from that edited record.
    const RUN_INFO r = ActiveMenu() ? ActiveMenu()->Onkey(key, count) : RUN_NOT_HANDLED;
    // The key may have changed the active menu: its channel is the new one's.
    const CH_Num ch = ActiveMenu() ? ActiveMenu()->CH() : CH_SYSTEM;
    if (TopMenu) {
        if (!IsAnalog(ch) || IsBase(ch)) {
            TopMenu->UpdateItem();
            TopMenu->CreatWave();
            // Tested only after UpdateItem and CreatWave, so adjustments they make to the record
            // are sent in the same pass.
            if (IsUpdatedHWinfo()) TopMenu->Execute();
        } else {
            CGroupParam* base = Block(ch)[SLOT_BASE];
            CGroupParam* mode = Block(ch)[SLOT_MODE];
            // With the mode group on top, its range is checked before the base group's; otherwise
            // the base group goes first. Execution below keeps one fixed order, mode and then
            // base, whichever is on top.
            CGroupParam* first = mode == TopMenu ? mode : base;
            CGroupParam* second = mode == TopMenu ? base : mode;
            if (first) first->CheckRange();
            if (second) second->CheckRange();
            TopMenu->CreatWave();
            if (IsUpdatedHWinfo()) {
                if (mode) mode->Execute();
                if (base) base->Execute();
            }
            TopMenu->SetLineEdit(MenuRegistry::Dialogs().LineEdit());
        }
    }
    UpdateHelp();
    // An unhandled key leaves the snapshot alone, so a difference in the record stays pending and
    // is seen again on the next key.
    if (r != RUN_NOT_HANDLED) UpdatedSetting();
    return r;
}

void CSysParam::UpdatedSetting() {
    // Onkey has already run Execute on the same difference. The snapshot is renewed only at the
    // end of this method, because renewing it earlier would make this test false and skip the sync
    // and trigger outputs.
    if (IsUpdatedHWinfo()) {
        SetChSYNC_Param(CH1);
        SetChSYNC_Param(CH2);
        SetFSK_TrigType();
        if (TopMenu && IsAnalog(TopMenu->CH())) CSetParam::Channels_SYNC();
    }
    UpdateLED();
    UpdateHelp();
    UpdatedHWinfo();
}

void CSysParam::UpdateTopMenu(CGroupParam* g) {
    if (!g) return;
    g->UpdateItem();
    // The comparison needs the group that was on top until now, so it comes before SetTopMenu.
    InitSidebar(TopMenu != g);
    SetTopMenu(g);
    UpdateMenu(g);
    SetTopCh(g->CH());
    EnUpdateBackground();
    if (pDigital) pDigital->InitShow();
    if (pCounter) pCounter->InitShow();
    TopMenu->CheckRange();
    TopMenu->CreatWave();
    RebuildPreviewsForLayout();
    // Runs without the change test that Onkey applies, so showing a group sends its settings even
    // when the record is unchanged.
    TopMenu->Execute();
    if (pHelp) MenuRegistry::Dialogs().UpdateHelp(*pHelp, QByteArray(g->GetName()), QByteArray(g->GetHelp()));
}

void CSysParam::RebuildPreviewsForLayout() {
    const bool narrow = IsOpenCntDgt();
    // Previews are redrawn only when the layout flips between narrow and wide. The top group is
    // left out below because UpdateTopMenu has just rebuilt its wave.
    if (narrow == m_previewsNarrow) return;
    m_previewsNarrow = narrow;
    for (CH_Num ch : {CH1, CH2}) {
        CGroupParam* top = Block(ch)[SLOT_TOP];
        if (top && top != TopMenu) top->CreatWave();
    }
}

void CSysParam::UpdateMenu(CGroupParam* g) {
    if (!g) return;
    g->init();
    g->CheckRange();
    g->CreatWave();
    g->Execute();
    g->SetFocusObj(g);
    g->OpenSub(1);
    g->SetLineEdit(MenuRegistry::Dialogs().LineEdit());
    g->activateCurItem();
}

void CSysParam::UpdateDisp(MSTR_INDEX i) {
    MenuDialogs& dialogs = MenuRegistry::Dialogs();
    if (!pHelp || dialogs.HelpHidden(*pHelp)) return;
    dialogs.UnLockHelp();
    const _MenuTEXT* text = CLan::MStr(i);
    dialogs.UpdateHelp(*pHelp, QByteArray(*text->name), QByteArray(*text->help));
}

void CSysParam::UpdateHelp() {
    MenuDialogs& dialogs = MenuRegistry::Dialogs();
    if (pHelp && !dialogs.HelpHidden(*pHelp)) dialogs.InitHelp(*pHelp);
}

// LEDs -----------------------------------------------------------------------

unsigned CSysParam::LedSatus() {
    // Built with set bits for lit LEDs and returned inverted. With only channel 1 on and a sine
    // selected, the word is 0x1002 and the result 0xfffffffff's low 32 bits less those two,
    // 0xffffeffd.
    unsigned word = 0;
    if (ChState(CH1)) word |= LED_CH1;
    if (ChState(CH2)) word |= LED_CH2;
    if (ChState(CH_COUNTER)) word |= LED_COUNTER;
    if (ChState(CH_DIGITAL)) word |= LED_DIGITAL;
    if (m_trigLED) word |= LED_TRIG;
    word |= WaveLed(*BaseWave(GetTopSignCh()));
    qDebug("LEDBitS %x", word);
    return ~word;
}

void CSysParam::UpdateLED() {
    const unsigned w = LedSatus();
    // Zero stands for no word sent yet, so both outputs are written whatever their state. LedSatus
    // cannot return 0 itself, since that would need every bit of its word set.
    if (m_lastLED == 0) {
        CSetParam::SetChOutput(CH1, ChState(CH1));
        CSetParam::SetChOutput(CH2, ChState(CH2));
    } else if (w == m_lastLED) {
        return;
    } else {
        // The output relays follow their LEDs (the word is inverted).
        if ((w ^ m_lastLED) & LED_CH1) CSetParam::SetChOutput(CH1, ChState(CH1));
        if ((w ^ m_lastLED) & LED_CH2) CSetParam::SetChOutput(CH2, ChState(CH2));
    }
    CSetParam::SetLED(w);
    m_lastLED = w;
}

int CSysParam::GetKeysStatus(int letter) {
    // Undoes the inversion, so 1 means lit. The state is computed afresh rather than taken from
    // m_lastLED, and an unknown letter gives 0.
    const unsigned lit = ~LedSatus();
    for (const KeyLetter& k : kKeyLetters)
        if (k.letter == letter) return (lit & k.bit) ? 1 : 0;
    return 0;
}

// Manual trigger, sync output, FSK trigger --------------------------------------

bool CSysParam::IsManualCh(CH_Num ch) {
    // The channel type is tested first, so the record is read only for an analog channel. A gated
    // burst does not count as manually triggered, while a sweep does.
    if (!IsAnalog(ch) || !ChState(ch) || ChRecord(ch).Source != kSourceManual) return false;
    return IsSweep(ch) || (IsBurst(ch) && ChRecord(ch).BurstType != BURST_GATED);
}

bool CSysParam::IsManual() { return TopMenu && IsManualCh(TopMenu->CH()); }

void CSysParam::Trigger() {
    if (IsManual()) CSetParam::SetManualTrig(TopMenu->CH());
    // The help text is shown even when the channel accepts no manual trigger.
    UpdateDisp(MSTR_INDEX(9));
}

void CSysParam::SetChSYNC_Param(CH_Num ch) {
    if (!IsAnalog(ch)) return;
    const HWinfoParam& r = ChRecord(ch);
    // There is no sync signal for a channel that is off or idle, or for plain noise.
    if (!ChState(ch) || r.WorkMode == WORK_IDLE || (IsBase(ch) && r.BaseWave == WAVE_NOISE)) {
        CSetParam::SetSyncOut(ch, 0);
        return;
    }
    double f;
    if (IsBase(ch)) {
        f = GetBaseWaveFre(ch);
    } else if (IsMod(ch)) {
        // With an external source the sync follows the carrier frequency instead of the internal
        // modulating one.
        f = r.Source == kRoadSourceExternal ? GetBaseWaveFre(ch) : GetModWaveFre(ch);
    } else {
        const double t = GetModWaveTime(ch);
        // Written as a negated comparison so that NaN is caught as well as zero and negatives. The
        // sync output then keeps its previous settings.
        if (!(t > 0)) {
            qDebug("!!!!!!!!!!!!!!!!!ModTime Erro");
            return;
        }
        // One sync period per sweep or burst period: 0.01 s gives 100 Hz.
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

void CSysParam::SetFSK_TrigType() {
    bool a = false, b = false;
    const bool bothBase = IsBase(CH1) && IsBase(CH2);
    // With both channels in base mode, or both off, the trigger types and the register flags all
    // go to 0.
    if (!bothBase && (ChState(CH1) || ChState(CH2))) {
        const auto t = (unsigned char)HWinfo.TrigConnector;
        CSetParam::SetFSK_TrigType(CH1, t);
        a = HWinfo.Ch[0].Source != 0;
        if (ChState(CH2)) {
            CSetParam::SetFSK_TrigType(CH2, t);
            b = HWinfo.Ch[1].Source != 0;
        } else {
            CSetParam::SetFSK_TrigType(CH2, 0);
        }
    } else {
        CSetParam::SetFSK_TrigType(CH1, 0);
        CSetParam::SetFSK_TrigType(CH2, 0);
    }
    // Written on every path, so a flag set by an earlier mode is cleared once it no longer
    // applies.
    CSetParam::SetFPGA_reg(CH1, kFskTrigReg, (unsigned char)a);
    CSetParam::SetFPGA_reg(CH2, kFskTrigReg, (unsigned char)b);
}
