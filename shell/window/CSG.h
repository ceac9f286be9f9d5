#pragma once
#include "Param/menu/CHostWindow.h"
#include "core/record/CH_Num.h"
#include "platform/seams/ClockTimer.h"
#include "platform/seams/ElapsedClock.h"
#include "remote/scpi/worker/scpi_thread.h"

#include <QFont>
#include <QSize>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class CKeyQThread;
class CUSBComm;
class scpi_thread;
class CNetServer;
class CTerminal;
class WindowCommHost;
class CMyLineEdit;
class QDialog;
class QImage;
class QKeyEvent;

// Milliseconds of the program clock (CSG::eTimerSys) since it was last
// started. Every deadline of the shell and of the remote control is an
// absolute value of it.
uint64_t clock_tick();

// 1 when the Ethernet carrier is up or cannot be read, 0 when it is down.
int GetLanSate();

// Panel-lock types: the PC-link transports' numbers, and none.
enum PanelLock : int {
    LOCK_NONE = -1,
    LOCK_CAL = 0,  // calibration mode
    LOCK_USB = 1,
    LOCK_LAN = 2,
};

// The main window: the start-up of the instrument, the key dispatch, the
// panel lock and the status message. One instance, made by main.
class CSG : public CHostWindow {
    Q_OBJECT
public:
    CSG(QSize size, const QFont& font, QWidget* parent = nullptr);
    ~CSG() override;

    // True when the device node of the running model exists: the loaded
    // gadget driver made it, so the software knows the board it runs on.
    static bool IsMatchModels();

    // Status message for ms milliseconds of program clock; repaints.
    void SetTopMsg(QString text, int ms) override;
    void ShowCurrentMenus() override;

    // May a link of this type take the panel: none or calibration holds it,
    // or the same link does.
    bool IsCanLockWin(int type);
    // IsCanLockWin and, when true, LockWin, in one step: two links racing
    // for the panel never both win.
    bool TryLockWin(int type, int ms);
    // A link's release of the panel: when it may lock, the calibration lock
    // for ms in calibration mode, else none.
    void ReleaseWin(int link, bool calMode, int ms);

    // Any thread: asks for one repaint. Requests made before it has run are
    // one, and the repaints so asked come at most once per display frame.
    void RequestRepaint();

    // Screenshot file of the screen (the keys 86 and 91).
    void PrScreen();
    // Derives the boot frame when it is missing.
    void loadingBmpConvert();
    // The status bar: icons from the right, the message left of them.
    void ShowstatusBar();
    // The whole screen as shown, open dialogs included.
    QImage ScreenImage();
    // Runs a channel's file waves again once the USB disk is known.
    void LoadARB(CH_Num ch);

    // Members, in start-up order of use. The key and menu filters are the
    // host window's (KeyFilter, MenuFilter).
    CKeyQThread* pKeyThread = nullptr;    // made last in the constructor
    CUSBComm* pUSBComm = nullptr;         // null while the port serves USBTMC
    scpi_thread* pScpiThread = nullptr;   // null while the port serves the PC link
    // Panel lock and LAN-editor deadlines are shared with the USB PC-link
    // reader, hence atomic; -1 is none.
    std::atomic<int64_t> LockTimeOut{-1};
    int64_t TopMsgTimeOut = -1;           // status-message deadline
    int64_t LastPaint = 0;                // stamped by every paint
    int64_t LastKey = 0;                  // last front-panel key up to 93
    ClockTimer SysTimer;                  // the 500 ms housekeeping tick
    QString TopMsg;                       // status message, empty when none
    std::atomic<int> LockType{LOCK_NONE};
    unsigned char LanCarrier = 0;         // last Ethernet carrier read
    unsigned char LanBlink = 0;           // LAN icon blink while a LAN link holds the panel
    int UsbModeInUse = 0;                 // HWinfo byte 2116 the transport was made for
    CNetServer* pNetServer = nullptr;

    static CSG* ThisSG;
    static ElapsedClock eTimerSys;  // the program clock
    // Until this program-clock time the LAN address editors refuse keys.
    static std::atomic<int64_t> LanIPLock;
    // True while the program clock has not passed LanIPLock.
    static bool IsLanIPLock();
    // The console, made with the first main window and kept for the run.
    static CTerminal* pTerminal;

public slots:
    void SysTimer_Slots();
    void OnKey(KBD_KEY key, int step = 1);
    void OnKey1(KBD_KEY key, int step = 1);
    // Takes, renews or (type -1, or 0 in calibration mode) releases the
    // panel lock for time ms. Any thread; the repaint is queued.
    void LockWin(int type, int time);
    void TerminalSlots(int Signals);
    void KeySlots(int key);
    void KeyStepSlots(int inkey);
    // A key of a link's act that a dialog holding the keys would swallow (a
    // message box's timed wait): it goes once the dialog has closed and the
    // code that opened it has returned, as if sent then.
    void KeyAfterDialog(int key);
    void InitUIslots(int);
    void printfscreen_slot(QImage* pix);
    void updeteUI_slot();
    void SYNC_Opt_slot(int opt, int ch);
    void OnShow();
    void MakeBackground(CH_Num ch, bool refresh = true);
    void InstantiationParam(CH_Num ch);
    void slotDeviceAdded(QString udi);
    void slotDeviceRemoved(QString udi);
    // A remote parameter write or read by code; *IsOk 1 when carried out.
    void RemoteWriteParam_slot(int* IsOk, int ch, int addr, void* pvl);
    void RemoteReadParam_slot(int* IsOk, CH_Num ch, unsigned int addr, double* pvl);
    // An arbitrary wave uploaded over SCPI: loaded, refreshed, and the
    // output switched off and on again when it is on.
    void remoteArbSlots(QByteArray bytes, int ch, bool IsBaseWave, bool en);
    // The refresh after every accepted remote change: the remote-change key
    // through the key dispatch, which open dialogs and lists react to.
    void RemoteChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The modal dialog up over the window, the newest; null without one.
    QDialog* DialogHoldingKeys();
    // The start-up, one step each, in the order the constructor runs them.
    void DrawFirstScreen(QSize size, const QFont& font);
    void StartBoard();
    void SubscribeDiskEvents();
    void LoadSettings();
    void LoadGadgetDriver();
    void InitStateModel();
    void CreateFieldsAndCalibration();
    void CreateGroupsAndPanels();
    void PrepareChannels();
    void StartConsoleAndLinks();
    void StartRunning();
    // The long warning that the board's models do not match the software.
    static void ShowModelMismatch();
    // The counter, digital, storage, utility, help and user panels.
    void InstantiationPanels();
    void LockWinHeld(int type, int time);
    void RunRequestedRepaint();
    // The first tick's disk: the storage menu's drive list, then its update offer.
    QString FindUsbDisk();
    void OfferDiskUpdate();
    // The housekeeping tick: the USB device port.
    void SwitchUsbPort();
    // The remote transports, made and ended as the port's mode says.
    void CreateTransports();
    void DeleteTransports();
    void StopUsbLink();
    void DeleteUsbLink();
    void CreateUsbLink();
    void CreateScpiWorker();
    void DeleteScpiWorker();

    int m_ticks = -1;            // housekeeping ticks; -1 before the first
    bool m_portSwitching = false;  // a port switch waits in its message box

    std::mutex m_lockMutex;  // panel lock: LockWin, IsCanLockWin, TryLockWin
    std::atomic<bool> m_repaintAsked{false};
    int64_t m_requestedRepaintAt = -1;  // program clock of the last such repaint; GUI thread
    ClockTimer m_repaintTimer;          // the rest of a frame before the next one
    CMyLineEdit* m_fields = nullptr;
    std::unique_ptr<WindowCommHost> m_commHost;  // what the PC-link engines call
};
