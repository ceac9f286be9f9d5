// The main window's side of remote control: the transports, the panel
// release of a link, and the parameter slots.
#include "shell/window/CSG.h"

#include "Param/menu/KBD_KEY.h"
#include "core/state/CSysParam.h"
#include "core/record/HWinfo.h"
#include "platform/seams/HostResources.h"
#include "functions/RemoteFace.h"
#include "functions/RemoteParamCodes.h"
#include "remote/pclink/CNetServer.h"
#include "remote/pclink/CUSBComm.h"
#include "remote/scpi/worker/scpi_thread.h"
#include "shell/window/WindowCommHost.h"

void CSG::CreateTransports() {
    m_commHost = std::make_unique<WindowCommHost>(*this);
    pNetServer = new CNetServer(m_commHost.get(), HostResources::Current().pcLinkPort);
    UsbModeInUse = HWinfo.UsbMode;
    if (UsbModeInUse != 0) {
        isTmc = 1;
        CreateScpiWorker();
    } else {
        isTmc = 0;
        CreateUsbLink();
    }
}

void CSG::DeleteTransports() {
    StopUsbLink();
    DeleteUsbLink();
    DeleteScpiWorker();
    delete pNetServer;
    pNetServer = nullptr;
    m_commHost.reset();
}

void CSG::StopUsbLink() {
    if (pUSBComm) pUSBComm->Stop();
}

void CSG::DeleteUsbLink() {
    delete pUSBComm;
    pUSBComm = nullptr;
}

void CSG::CreateUsbLink() {
    pScpiThread = nullptr;
    pUSBComm = new CUSBComm(m_commHost.get());
}

void CSG::CreateScpiWorker() {
    pUSBComm = nullptr;
    pScpiThread = new scpi_thread(m_commHost.get());
}

void CSG::DeleteScpiWorker() {
    // A worker whose threads outlived the stop's bound is left to them.
    if (pScpiThread && pScpiThread->Stop()) delete pScpiThread;
    pScpiThread = nullptr;
}

void CSG::ReleaseWin(int link, bool calMode, int ms) {
    std::lock_guard<std::mutex> guard(m_lockMutex);
    const int held = LockType.load();
    if (held != LOCK_NONE && held != LOCK_CAL && held != link) return;
    if (calMode) {
        LockWinHeld(LOCK_CAL, ms);
    } else {
        LockType = LOCK_NONE;
        LockTimeOut = -1;
        if (held != LOCK_NONE) RequestRepaint();  // the lock icon goes
    }
}

void CSG::RemoteWriteParam_slot(int* IsOk, int ch, int addr, void* pvl) {
    RemoteParamCodes::Write(SysParam, IsOk, ch, addr, pvl, [this] { RemoteChanged(); });
}

void CSG::RemoteReadParam_slot(int* IsOk, CH_Num ch, unsigned int addr, double* pvl) {
    RemoteParamCodes::Read(SysParam, IsOk, ch, addr, pvl);
}

void CSG::remoteArbSlots(QByteArray bytes, int ch, bool IsBaseWave, bool en) {
    RemoteFace(SysParam).ScpiLoadWave(bytes, ch, IsBaseWave, en, [this] { RemoteChanged(); });
}

void CSG::RemoteChanged() { OnKey(KEY_REMOTE_CHANGED, 1); }
