// The main window's 500 ms housekeeping tick.
#include "shell/window/CSG.h"

#include "Param/menu/CGroupParam.h"
#include "Param/texts/CLan.h"
#include "Param/dialogs/CMessageBox.h"
#include "core/state/CSysParam.h"
#include "core/record/HWinfo.h"
#include "core/record/HWinfoStore.h"
#include "platform/seams/SysFile.h"
#include "shell/menus/CBackLight.h"
#include "shell/keys/CKeyQThread.h"
#include "shell/keys/KeyMap.h"

#include <QDebug>

namespace {

constexpr int kTickMs = 500;
constexpr int64_t kPanelPowerMs = 2000;  // without a repaint for longer: panel power
constexpr int kSaverDim = 1;
constexpr int kPortBoxMs = 5000;
constexpr const char* kCarrier = "/sys/devices/platform/omap/cpsw/net/eth0/carrier";

// Minutes without a key after which the saver dims, by its setting (1-4).
bool SaverPassed(int setting, int64_t idleMs) {
    static constexpr int kMinutes[] = {5, 15, 30, 60};
    if (setting < 1 || setting > 4) return false;
    return idleMs / 60000 >= kMinutes[setting - 1];
}

// The mode groups whose waves may come from files.
bool IsFileWaveMode(CSysParam::CHParam& c) {
    for (MOD_Type m : {MOD_AM, MOD_FM, MOD_PM, MOD_PWM, MOD_SUM})
        if (c[SLOT_MODE] && c[SLOT_MODE] == c[SLOT_MOD_FIRST + m]) return true;
    return false;
}

}  // namespace

int GetLanSate() {
    char c = 0;
    const int n = SysFile::Read(kCarrier, &c, 1);
    if (n < 0) return 1;
    return n == 1 && c == '1' ? 1 : 0;
}

void CSG::LoadARB(CH_Num ch) {
    CSysParam::CHParam& c = SysParam[ch];
    const bool arb = c[SLOT_BASE] && c[SLOT_BASE] == c[SLOT_ARB];
    if (arb) {
        c[SLOT_BASE]->Execute();
        c[SLOT_BASE]->CreatWave();
        update();
    }
    // The mode group only while the channel is in its mode: run in continuous
    // mode it would lay its own items over the Arb screen.
    if (c[SLOT_MODE] && !CSysParam::IsBase(ch) && (IsFileWaveMode(c) || arb)) {
        c[SLOT_MODE]->Execute();
        c[SLOT_MODE]->CreatWave();
        update();
    }
}

void CSG::SysTimer_Slots() {
    if (m_ticks < 0) {
        // The first tick finishes the start-up with the timer stopped.
        SysTimer.Stop();
        USBdev = FindUsbDisk();
        m_ticks = 0;
        LoadARB(CH1);
        LoadARB(CH2);
        SysTimer.Start(kTickMs);
        // Its box may wait for minutes: the ticks go on meanwhile.
        OfferDiskUpdate();
    }
    const int64_t now = int64_t(clock_tick());

    bool panelOn = true;
    if (HWinfo.ScreenSaver > 0) {
        panelOn = !SaverPassed(HWinfo.ScreenSaver, now - LastKey);
        CBackLight::SetBrightness(panelOn ? HWinfo.Brightness : kSaverDim);
    }

    {
        std::lock_guard<std::mutex> guard(m_lockMutex);
        const int64_t deadline = LockTimeOut.load();
        if (LockType.load() != LOCK_NONE && deadline > 0 && deadline < now) {
            LockTimeOut = -1;
            LockType = LOCK_NONE;
            update();
        }
    }

    if (TopMsgTimeOut > 0 && TopMsgTimeOut < now) {
        TopMsgTimeOut = -1;
        TopMsg.clear();
        update();
    }

    const unsigned char carrier = (unsigned char)GetLanSate();
    if (carrier != LanCarrier) {
        // Unplugged: a PC on the LAN can no longer lift its key lock.
        if (LanCarrier) SetKeyLocalTimer(KEY_LOCK_NONE);
        LanCarrier = carrier;
        update();
    } else if (carrier && LockType.load() == LOCK_LAN) {
        LanBlink = !LanBlink;
        update();
    }

    if (CKeyQThread::KeyLock()) {
        LastPaint = now;
    } else if (now - LastPaint > kPanelPowerMs) {
        LastPaint = now;
        CBackLight::SetBLPower(panelOn);
        update();
    }

    SaveSysParam(kParmDatPath);

    if (SysParam.IsManual()) {
        SysParam.LEDTrigNot();
        SysParam.UpdateLED();
    } else if (SysParam.LEDTrig()) {
        SysParam.LEDTrig(false);
        SysParam.UpdateLED();
    }

    SwitchUsbPort();
}

void CSG::SwitchUsbPort() {
    // Ticks run inside the switch's message box; they leave the port alone.
    if (m_portSwitching || HWinfo.UsbMode == UsbModeInUse) return;
    const bool toTmc = HWinfo.UsbMode != 0;
    m_portSwitching = true;
    UsbModeInUse = HWinfo.UsbMode;
    qDebug() << "USB device port:" << (toTmc ? "USBTMC" : "PC link");
    if (toTmc) {
        StopUsbLink();
        isTmc = 1;
        CMessageBox box(TXT_MESSAGE, TXT_LOADING_TMC, false, kPortBoxMs, "", "");
        DeleteUsbLink();
        CreateScpiWorker();
    } else {
        isTmc = 0;
        CMessageBox box(TXT_MESSAGE, TXT_UNLOADING_TMC, false, kPortBoxMs, "", "");
        DeleteScpiWorker();
        CreateUsbLink();
    }
    m_portSwitching = false;
}
