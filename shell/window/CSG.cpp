#include "shell/window/CSG.h"

#include "Param/menu/MenuRegistry.h"
#include "Param/texts/CLan.h"
#include "Param/dialogs/CMessageBox.h"
#include "Param/fields/CMyLineEdit.h"
#include "Param/dialogs/CProgressBar.h"
#include "core/cal/CChCharacter.h"
#include "core/hw/CSetParam.h"
#include "core/state/CSysParam.h"
#include "core/synth/CWaveGreate.h"
#include "core/record/HWinfoStore.h"
#include "Param/menu/CGroupParam.h"
#include "platform/seams/Clock.h"
#include "platform/seams/CommandRunner.h"
#include "platform/seams/GadgetNode.h"
#include "platform/seams/Hal.h"
#include "platform/seams/Root.h"
#include "platform/seams/SystemBus.h"
#include "shell/menus/CBackLight.h"
#include "shell/keys/CKeyQThread.h"
#include "shell/menus/CTerminal.h"
#include "shell/window/WindowCommHost.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusInterface>
#include <QDebug>
#include <QFileInfo>
#include <unistd.h>

CSG* CSG::ThisSG = nullptr;
ElapsedClock CSG::eTimerSys;
std::atomic<int64_t> CSG::LanIPLock{0};
CTerminal* CSG::pTerminal = nullptr;

uint64_t clock_tick() { return uint64_t(CSG::eTimerSys.elapsed()); }

namespace {

constexpr int kModelMismatchMs = 36'000'000;
constexpr const char* kBootFont = "/SIMSUN.TTC";
constexpr const char* kFontDir = "/usr/lib/fonts/";

}  // namespace

void CSG::ShowModelMismatch() { CMessageBox::SetTopMsg(*CLan::TStr(TXT_MODEL_MISMATCH), kModelMismatchMs); }

CSG::CSG(QSize size, const QFont& font, QWidget* parent) : CHostWindow(parent, Qt::WindowFlags()) {
    // The filters, timers and message are empty members by now.
    DrawFirstScreen(size, font);
    StartBoard();
    USBdev.clear();
    LockType = LOCK_NONE;
    LanBlink = 0;
    LanCarrier = 0;
    LanIPLock = 0;
    SubscribeDiskEvents();
    LoadSettings();
    LoadGadgetDriver();
    InitStateModel();
    CreateFieldsAndCalibration();
    CreateGroupsAndPanels();
    PrepareChannels();
    StartConsoleAndLinks();
    StartRunning();
}

// The boot image, the program clock and the frameless window's first background.
void CSG::DrawFirstScreen(QSize size, const QFont& font) {
    loadingBmpConvert();
    eTimerSys.start();
    ThisSG = this;
    setFont(font);
    setFixedSize(size);
    setWindowFlags(Qt::FramelessWindowHint);
    setCursor(Qt::BlankCursor);
    setFocusPolicy(Qt::NoFocus);
    MakeBackground(CH1, true);
    setStyleSheet("font-size:18px;");
}

// The backlight, the FPGAs and their chips; both outputs off.
void CSG::StartBoard() {
    CBackLight::SetBLPower(true);
    CSetParam::Init();
    CSetParam::SetChOutput(CH1, false);
    CSetParam::SetChOutput(CH2, false);
    CBackLight::SetBrightness(100);
}

void CSG::SubscribeDiskEvents() {
    auto* hal = new QDBusInterface(Hal::kService, Hal::kManager, Hal::kManagerIface, SystemBus::Connection(), this);
    if (!hal->isValid()) qDebug() << "not find QDBusInterface！" << hal->connection().lastError().message();
    // D-Bus signals arrive through the event loop, so both slots run queued.
    // Bound to the service name: only the owner of the HAL name is heard.
    hal->connection().connect(Hal::kService, Hal::kManager, Hal::kManagerIface, "DeviceAdded", this,
                              SLOT(slotDeviceAdded(QString)));
    hal->connection().connect(Hal::kService, Hal::kManager, Hal::kManagerIface, "DeviceRemoved", this,
                              SLOT(slotDeviceRemoved(QString)));
}

// The sine table, then the settings record or its defaults.
void CSG::LoadSettings() {
    CWaveGreate::Init();
    ClearKeyFilter();
    ClearMenuFilter();
    InitHWI();
}

// The transport made later unloads both drivers and loads its own again.
void CSG::LoadGadgetDriver() {
    CommandRunner::Run({"modprobe", HWinfo.UsbMode != 0 ? "g_usbtmc" : "hostlink"});
    Clock::SleepMs(1);
}

// The text store, then the state model, which finds the model from the gadget node.
void CSG::InitStateModel() {
    static CLan* lan = new CLan;
    lan->InitLanguage(true);

    SysParam.Init();
    MenuRegistry::SetMainUI(this);
}

void CSG::CreateFieldsAndCalibration() {
    pLEParam = m_fields = new CMyLineEdit(this);
    CSetParam::LoadCalData("");
}

void CSG::CreateGroupsAndPanels() {
    InstantiationParam(CH1);
    InstantiationParam(CH2);
    InstantiationPanels();
}

// Amplitude and offset zeroed, the channel menus built and both waves computed.
void CSG::PrepareChannels() {
    for (CH_Num ch : {CH1, CH2}) CSetParam::SetAmpOffset(ch, 0, 0, 0);
    for (CH_Num ch : {CH1, CH2}) CSetParam::SetSafeRegClr(ch, true);

    SysParam.InitChsMenu();
    for (CH_Num ch : {CH1, CH2})
        if (CGroupParam* top = SysParam[ch][SLOT_TOP]) top->CreatWave();

    pLEParam->Show(MenuRegistry::TopCh());
    MakeBackground(MenuRegistry::TopCh(), SysParam.refreshBG());
}

// The console, the LEDs, the boot font, then the LAN server and the USB port's transport.
void CSG::StartConsoleAndLinks() {
    // The console, made once for the process.
    if (!pTerminal) pTerminal = new CTerminal;
    connect(pTerminal, &CTerminal::SendSignals, this, &CSG::TerminalSlots, Qt::QueuedConnection);
    if (!pTerminal->isRunning() && !pTerminal->isFinished()) pTerminal->start(QThread::InheritPriority);

    SysParam.UpdateLED();

    const QString bootFont = USBdev + kBootFont;
    const QString fontCopy = QString(kFontDir) + QFileInfo(kBootFont).fileName();
    if (QFileInfo::exists(Root::Path(bootFont)) && !QFileInfo::exists(Root::Path(fontCopy))) {
        CommandRunner::Run({"cp", bootFont.toStdString(), kFontDir});
        CommandRunner::SyncFileSystems();
    }

    CMessageBox::SetParent(this);
    CProgressBar::SetParent(this);
    CreateTransports();
}

// The housekeeping timer, the model check, the key thread and the DACs.
void CSG::StartRunning() {
    connect(&m_repaintTimer, &ClockTimer::timeout, this, &CSG::RunRequestedRepaint);
    connect(&SysTimer, &ClockTimer::timeout, this, &CSG::SysTimer_Slots);
    SysTimer.Start(500);

    qDebug() << "model device node" << Bandwidth.DevPath;
    if (!IsMatchModels()) ShowModelMismatch();

    // It starts the program clock again.
    pKeyThread = new CKeyQThread(this);

    CSetParam::SetDAC();

    LastKey = int64_t(clock_tick());
    qDebug() << "build" << CSetParam::ReadSoftDate();
}

CSG::~CSG() {
    SysTimer.Stop();
    DeleteTransports();
    // Only when the program ends: no key may reach a window that is gone.
    delete pKeyThread;
    pKeyThread = nullptr;
    ClearKeyFilter();
    ClearMenuFilter();
    // The value fields are widgets of this window: Qt frees them with it.
    if (m_fields && pLEParam == m_fields) pLEParam = nullptr;
    delete m_fields;
    if (ThisSG == this) ThisSG = nullptr;
    if (MenuRegistry::MainUI() == this) MenuRegistry::SetMainUI(nullptr);
    if (CMessageBox::Parent == this) CMessageBox::SetParent(nullptr);
    if (CProgressBar::Parent == this) CProgressBar::SetParent(nullptr);
    // The help pop-up and the utility and storage menus are child widgets:
    // Qt frees them with the window.
    SysParam.pHelp = nullptr;
    SysParam.pUtility = nullptr;
    SysParam.pStorage = nullptr;
}

bool CSG::IsMatchModels() { return GadgetNode::Exists(Bandwidth.DevPath); }
