#pragma once
#include "Param/menu/KBD_KEY.h"
#include "Param/menu/RunInfo.h"
#include "Param/texts/CLan.h"
#include "core/record/CH_Num.h"
#include "core/record/ChannelState.h"
#include "core/record/HWinfo.h"

class CGroupParam;
class CSysParam;

// The change road of a state model: a key (or 93 after a remote write)
// through the active menu and the channel's groups, on a change the
// hardware and the derived outputs; and the actions of the function keys
// and their remote equivalents, which put a group on top. The state model
// owns one and answers these calls by forwarding here.
class CChangeRoad {
public:
    explicit CChangeRoad(CSysParam& state) : m_state(state) {}
    CChangeRoad(const CChangeRoad&) = delete;
    CChangeRoad& operator=(const CChangeRoad&) = delete;

    RUN_INFO Onkey(KBD_KEY key, int count);
    void UpdatedSetting();
    // The record differs from the road's snapshot (the check word left out).
    bool CalcEccHWinfo();
    // Takes the record as the snapshot.
    void UpdatedHWinfo();
    void UpdateTopMenu(CGroupParam* g);
    void UpdateMenu(CGroupParam* g);
    void UpdateDisp(MSTR_INDEX i);
    void UpdateHelp();

    // The function keys and their remote equivalents.
    void SetSine(CH_Num ch);
    void SetSquare(CH_Num ch);
    void SetRamp(CH_Num ch);
    void SetPulse(CH_Num ch);
    void SetNoise(CH_Num ch);
    void SetArb(CH_Num ch);
    void SetHarmonic(CH_Num ch);
    void SetDC(CH_Num ch);
    void SetMod(CH_Num ch, enumOptMode mode);
    void SetModMenu(CH_Num ch);
    void SetModMenuToTop(CH_Num ch);
    void SetSweep(CH_Num ch, enumOptMode mode);
    void SetBurstMenu(CH_Num ch);
    void SetBurst(CH_Num ch, enumOptMode mode);
    void SetAnalogCH(CH_Num ch, enumOptMode mode);
    void SetCounterCH(enumOptMode mode);
    void SetDigitalCH(enumOptMode mode);
    void SetUser();
    void SetStorage();
    void SetUtility();
    void SetHelp();
    void InitChMenu(CH_Num ch);
    void InitChsMenu();
    void PreSetMenu();
    void ChCopy(CH_Num dst, CH_Num src, bool swap);
    void SwapCh();
    void PreSet(int comm);
    void ResetToFactory(int comm);

    void Trigger();
    void SetChSYNC_Param(CH_Num ch);
    void SetFSK_TrigType();

private:
    // The group's focus, open state, value fields and current item.
    void ShowMenu(CGroupParam* g);
    void SetBaseWaveKey(CH_Num ch, int slot, BASE_WAVE_TYPE wave);
    // The switch request of a mode or panel: on for 2, off for 3, and for
    // the toggle off exactly when `isOn`.
    static bool Wanted(enumOptMode mode, bool isOn);
    void SetPanelTop(bool isCounter, enumOptMode mode);
    bool ModeOnTop(CH_Num ch);
    void ModeOff(CH_Num ch);
    void SetSystemPanel(CGroupParam* panel);
    // The previews are built for the layout's height: when the counter and
    // digital panels' layout changed, the channels not on top rebuild theirs.
    void RebuildPreviewsForLayout();

    static CGroupParam* Top();

    CSysParam& m_state;
    unsigned char WareInfoBak[sizeof(HWinfoRecord)] = {};
    bool m_previewsNarrow = false;  // the layout the channels' previews were built for
};
