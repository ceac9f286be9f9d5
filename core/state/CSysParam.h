#pragma once
#include "core/record/CH_Num.h"
#include "Param/texts/CLan.h"
#include "Param/menu/KBD_KEY.h"
#include "Param/menu/RunInfo.h"
#include "core/state/CChangeRoad.h"
#include "core/cal/CChCharacter.h"
#include "Param/menu/MenuRegistry.h"
#include "core/hw/CPanelLeds.h"
#include "core/record/ChannelState.h"
#include "core/record/HWinfo.h"
#include "core/record/WaveMemLayout.h"
#include "core/state/GroupSlot.h"
#include "core/record/SerialNumber.h"

#include <QFileInfo>
#include <QString>

class CParam;
class CGroupParam;
class CHelp;
class QWidget;

// The storage menu's file kinds (its Browser choice).
enum StorageKindCode { STORAGE_BSV = 0, STORAGE_DDF = 1, STORAGE_SET = 2, STORAGE_IMG = 3 };

constexpr int USER_KEYS = 6;

// The state model: every channel's function groups, file records and wave
// memory, the top menu, and accessors of HWinfo. The change road and the
// function keys are CChangeRoad's, the LEDs CPanelLeds'; the active menu, the
// main window, the top channel, the redraw flag and the painting of the
// soft-key column are the menu framework's (MenuRegistry). The calls of those
// kept here are one-line hand-overs.
class CSysParam {
public:
    struct CHParam {
        CGroupParam* group[GROUP_SLOTS] = {};
        int ArbLen = 0;
        QFileInfo ArbFileInfo;
        QFileInfo ArbFileInfoBak;
        QFileInfo ModArbFileInfo;
        QFileInfo ModArbFileInfoBak;
        // Wave tables and previews, and the harmonic span ratio: the
        // synthesis' memory of the channel (CWaveGreate::Memory).
        explicit CHParam(CH_Num ch);
        short (&WaveMem)[WAVE_MEM_ELEMENTS];
        double& HarmonicSpan;

        CGroupParam*& operator[](int slot) { return group[slot]; }
    };

    CSysParam();
    CSysParam(const CSysParam&) = delete;
    CSysParam& operator=(const CSysParam&) = delete;

    // Start-up, after HWinfo is loaded and before the groups exist.
    void Init();

    CHParam& operator[](int ch);
    int& GetArbLen(CH_Num ch);
    QFileInfo& GetArbFileInfo(CH_Num ch);
    QFileInfo& GetArbFInfoBak(CH_Num ch);
    QFileInfo& GetModArbFileInfo(CH_Num ch);
    QFileInfo& GetModArbFileInfoBak(CH_Num ch);
    // Record of user key n + 1; n is clamped to 0-5.
    QFileInfo& GetUserFileInfo(int n);
    CGroupParam* GetMod(CH_Num ch);
    static CChCharacter* Character(CH_Num ch) { return CChCharacter::Channel(ch); }

    // HWinfo accessors.
    static WORK_MODE* WorkMode(CH_Num ch);
    static BASE_WAVE_TYPE* BaseWave(CH_Num ch);
    static MOD_WAVE_TYPE* ModWave(CH_Num ch);
    static void SetWorkMode(CH_Num ch, WORK_MODE mode);
    static void SetBaseWave(CH_Num ch, BASE_WAVE_TYPE wave);
    static bool IsWorkMode(CH_Num ch, WORK_MODE mode);
    static WORK_MODE SetModWork(CH_Num ch, MOD_Type type);
    static WORK_MODE SetModWork(CH_Num ch);

    static CH_Num TopCh() { return MenuRegistry::TopCh(); }
    static bool IsTopCh(CH_Num ch) { return MenuRegistry::IsTopCh(ch); }
    static void SetTopCh(CH_Num ch) { MenuRegistry::SetTopCh(ch); }
    static CH_Num GetTopSignCh();
    static void SetCh(CH_Num ch, bool on);
    static bool ChState(CH_Num ch) { return MenuRegistry::ChState(ch); }
    static bool IsOpenCntDgt() { return MenuRegistry::IsOpenCntDgt(); }

    // Work-mode predicates, false for every channel but CH1 and CH2.
    static bool IsSweep(CH_Num ch);
    static bool IsBurst(CH_Num ch);
    static bool IsBase(CH_Num ch);
    static bool IsMod(CH_Num ch);
    static bool IsAnalogMod(CH_Num ch);

    // Group selection.
    CGroupParam* BaseMenu(CH_Num ch);
    CGroupParam* ModMenu(CH_Num ch);
    bool IsBaseMenu(CH_Num ch);
    bool IsModMenu(CH_Num ch);
    bool IsSweepMenu(CH_Num ch);
    bool TopMenuIsBase(CH_Num ch);
    static bool IsTopMenu(CGroupParam* g);
    void SetTopMenu(CGroupParam* g);

    static CParam* ActiveMenu() { return MenuRegistry::ActiveMenu(); }
    static void SetActiveMenu(CParam* menu) { MenuRegistry::SetActiveMenu(menu); }
    static void SetMainUI(CHostWindow* ui) { MenuRegistry::SetMainUI(ui); }
    static CHostWindow* MainUI() { return MenuRegistry::MainUI(); }
    static void UpdateMainUI() { MenuRegistry::UpdateMainUI(); }
    void EnUpdateBackground() { MenuRegistry::EnUpdateBackground(); }
    // Reads and clears the background-redraw flag.
    bool refreshBG() { return MenuRegistry::TakeRedrawBackground(); }

    // Values read through the groups' items; 0 for other channels.
    double GetBaseWaveFre(CH_Num ch);
    double GetBaseWaveAmp(CH_Num ch);
    double GetBaseWaveOffset(CH_Num ch);
    double GetBaseWaveDuty(CH_Num ch);
    void SetBaseWaveAmp(CH_Num ch, double vpp);
    double GetModWaveFre(CH_Num ch);
    double GetModWaveTime(CH_Num ch);
    double GetCurWorkModeMaxFreq(CH_Num ch);

    // Painting of the main window: the soft-key column is the registry's, the
    // wave area the groups'.
    void ShowTitlePage(QWidget* widget) { MenuRegistry::ShowTitlePage(widget); }
    void ShowMenu(QWidget* widget) { MenuRegistry::ShowMenu(widget); }
    void DrawWave(CH_Num ch, QWidget* widget);

    static const char* GetSN() { return SerialNumber::Get(); }
    static void SetSN(const char* sn) { SerialNumber::Set(sn); }
    static void SetSN(const QString& sn) { SerialNumber::Set(sn); }

    // A wave file record is valid when it names an existing .bsv or .csv file
    // that really lies inside the wave library or the user store.
    static bool IsValidArbFileName(QFileInfo& file);
    bool SaveArbFileInfo(CH_Num ch, bool mod);
    bool LoadArbFileInfo(CH_Num ch, bool mod);
    bool LoadUserFileInfo();
    bool SaveUserFileInfo();

    // Settles the shared trigger connector from both channels' source and
    // trigger-output fields; returns ch.
    static CH_Num VerdictTrogIO(CH_Num ch);

    // The change road is CChangeRoad's; these are its calls on this state.
    RUN_INFO Onkey(KBD_KEY key, int count) { return m_road.Onkey(key, count); }
    void UpdatedSetting() { m_road.UpdatedSetting(); }
    bool CalcEccHWinfo() { return m_road.CalcEccHWinfo(); }
    bool IsUpdatedHWinfo(bool = false) { return m_road.CalcEccHWinfo(); }
    void UpdatedHWinfo() { m_road.UpdatedHWinfo(); }
    void UpdateTopMenu(CGroupParam* g) { m_road.UpdateTopMenu(g); }
    void UpdateMenu(CGroupParam* g) { m_road.UpdateMenu(g); }
    void UpdateDisp(MSTR_INDEX i) { m_road.UpdateDisp(i); }
    void UpdateHelp() { m_road.UpdateHelp(); }

    // The function keys and their remote equivalents.
    void SetSine(CH_Num ch) { m_road.SetSine(ch); }
    void SetSquare(CH_Num ch) { m_road.SetSquare(ch); }
    void SetRamp(CH_Num ch) { m_road.SetRamp(ch); }
    void SetPulse(CH_Num ch) { m_road.SetPulse(ch); }
    void SetNoise(CH_Num ch) { m_road.SetNoise(ch); }
    void SetArb(CH_Num ch) { m_road.SetArb(ch); }
    void SetHarmonic(CH_Num ch) { m_road.SetHarmonic(ch); }
    void SetDC(CH_Num ch) { m_road.SetDC(ch); }
    void SetMod(CH_Num ch, enumOptMode mode) { m_road.SetMod(ch, mode); }
    void SetModMenu(CH_Num ch) { m_road.SetModMenu(ch); }
    void SetModMenuToTop(CH_Num ch) { m_road.SetModMenuToTop(ch); }
    void SetSweep(CH_Num ch, enumOptMode mode) { m_road.SetSweep(ch, mode); }
    void SetBurstMenu(CH_Num ch) { m_road.SetBurstMenu(ch); }
    void SetBurst(CH_Num ch, enumOptMode mode) { m_road.SetBurst(ch, mode); }
    void SetAnalogCH(CH_Num ch, enumOptMode mode) { m_road.SetAnalogCH(ch, mode); }
    void SetCounterCH(enumOptMode mode) { m_road.SetCounterCH(mode); }
    void SetDigitalCH(enumOptMode mode) { m_road.SetDigitalCH(mode); }
    void SetUser() { m_road.SetUser(); }
    void SetStorage() { m_road.SetStorage(); }
    void SetUtility() { m_road.SetUtility(); }
    void SetHelp() { m_road.SetHelp(); }
    void InitChMenu(CH_Num ch) { m_road.InitChMenu(ch); }
    void InitChsMenu() { m_road.InitChsMenu(); }
    void PreSetMenu() { m_road.PreSetMenu(); }
    void ChCopy(CH_Num dst, CH_Num src, bool swap) { m_road.ChCopy(dst, src, swap); }
    void SwapCh() { m_road.SwapCh(); }
    void PreSet(int comm) { m_road.PreSet(comm); }
    void ResetToFactory(int comm) { m_road.ResetToFactory(comm); }

    // Front-panel LEDs (CPanelLeds) of this state: the word (set = lit)
    // comes out inverted.
    unsigned LedSatus();
    void UpdateLED();
    int GetKeysStatus(int letter);
    bool LEDTrig() const { return m_leds.Trig(); }
    void LEDTrig(bool on) { m_leds.Trig(on); }
    bool LEDTrigNot() { return m_leds.TrigNot(); }

    static bool IsManualCh(CH_Num ch);
    static bool IsManual();
    void Trigger() { m_road.Trigger(); }
    void SetChSYNC_Param(CH_Num ch) { m_road.SetChSYNC_Param(ch); }
    void SetFSK_TrigType() { m_road.SetFSK_TrigType(); }

    static CGroupParam* GetTopMenu() { return TopMenu; }

    // Panels; filled by the main window.
    CGroupParam* pCounter = nullptr;  // a CCounter
    CGroupParam* pDigital = nullptr;  // a CDigital
    CGroupParam* pStorage = nullptr;
    CGroupParam* pUtility = nullptr;
    CHelp* pHelp = nullptr;
    CGroupParam* pUser = nullptr;
    // The kind the storage menu lists (StorageKindCode); a panel may choose
    // it before opening the menu.
    int StorageKind = STORAGE_BSV;

private:
    CHParam& Block(CH_Num ch);
    // Item `which` (a GroupItem) of the group in `slot` of an analog channel.
    CParam* SlotItem(CH_Num ch, int slot, int which);
    double SlotValue(CH_Num ch, int slot, int which);

    CHParam m_ch[2]{CHParam(CH1), CHParam(CH2)};
    QFileInfo m_userFile[USER_KEYS];
    // What the LEDs show of this state.
    CPanelLeds::Lit LedInputs();
    CPanelLeds m_leds;
    CChangeRoad m_road{*this};

    static CGroupParam* TopMenu;
};

extern CSysParam SysParam;
