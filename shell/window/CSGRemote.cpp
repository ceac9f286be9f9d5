// The main window's side of remote control: the transports, the panel
// release of a link, and the parameter slots.
#include "shell/window/CSG.h"

#include "Param/menu/KBD_KEY.h"
#include "core/state/CSysParam.h"
#include "core/record/HWinfo.h"
#include "platform/seams/HostResources.h"
#include "functions/RemoteFace.h"
#include "remote/pclink/CNetServer.h"
#include "remote/pclink/CUSBComm.h"
#include "remote/scpi/worker/scpi_thread.h"
#include "shell/window/WindowCommHost.h"

#include <cstring>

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

// The window's own remote slots are the face's acts; the links call the face.
void CSG::RemoteWriteParam_slot(int* IsOk, int ch, int addr, void* pvl) {
    double value;
    std::memcpy(&value, pvl, sizeof value);
    *IsOk = m_commHost->Face().WriteParam(ch, addr, value) ? 1 : 0;
}

void CSG::RemoteReadParam_slot(int* IsOk, CH_Num ch, unsigned int addr, double* pvl) {
    *IsOk = m_commHost->Face().ReadParam(ch, addr, pvl) ? 1 : 0;
}

void CSG::remoteArbSlots(QByteArray bytes, int ch, bool IsBaseWave, bool en) {
    m_commHost->Face().ScpiLoadWave(bytes, ch, IsBaseWave, en);
}

void CSG::RemoteChanged() { OnKey(KEY_REMOTE_CHANGED, 1); }
