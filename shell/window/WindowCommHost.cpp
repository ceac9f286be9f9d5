#include "shell/window/WindowCommHost.h"

#include "core/state/CSysParam.h"
#include "functions/digital/CDigital.h"
#include "shell/menus/CBackLight.h"
#include "shell/keys/CKeyQThread.h"
#include "shell/window/CSG.h"
#include "shell/keys/KeyMap.h"
#include "shell/menus/SYSInfo.h"

#include <QBuffer>

WindowCommHost::WindowCommHost(CSG& window) : m_window(window), m_face(SysParam) {}

bool WindowCommHost::TryLockWin(int type, int ms) { return m_window.TryLockWin(type, ms); }
void WindowCommHost::ReleaseWin(int link, bool calMode, int ms) { m_window.ReleaseWin(link, calMode, ms); }
bool WindowCommHost::KeyBoardLocked() { return CKeyQThread::KeyLock(); }

uint32_t WindowCommHost::ClockTick() { return uint32_t(clock_tick()); }
void WindowCommHost::SetKeyLocalTimer(unsigned int deadline) { ::SetKeyLocalTimer(deadline); }
void WindowCommHost::AddKeyLocalTimer(unsigned int deadline) { ::AddKeyLocalTimer(deadline); }
bool WindowCommHost::SetRealKeyLock(int key, bool locked) { return ::SetRealKeyLock(key, locked); }
int WindowCommHost::GetRealKeyClock(int key) { return ::GetRealKeyClock((unsigned char)key) ? 1 : 0; }
void WindowCommHost::GetRealKeyLockAll(unsigned char flags[32]) { ::GetRealKeyLockAll(flags, 32); }

void WindowCommHost::printfscreen(QImage* image) { m_window.printfscreen_slot(image); }
void WindowCommHost::KeySlots(int key) { m_window.KeySlots(key); }
void WindowCommHost::InitUIslots(int which) { m_window.InitUIslots(which); }
void WindowCommHost::updeteUI() { m_window.updeteUI_slot(); }
void WindowCommHost::SYNC_Opt(int op, int ch) { m_window.SYNC_Opt_slot(op, ch); }
void WindowCommHost::RemoteWriteParam(int* IsOk, int ch, int addr, void* pvl) {
    m_window.RemoteWriteParam_slot(IsOk, ch, addr, pvl);
}
void WindowCommHost::RemoteReadParam(int* IsOk, CH_Num ch, unsigned int addr, double* pvl) {
    m_window.RemoteReadParam_slot(IsOk, ch, addr, pvl);
}

QString WindowCommHost::SysInfoLine(int i) {
    if (i < 0 || i >= SYSINFO_LINES) return QString();
    return QString::fromLatin1(SYSInfo[i]);
}
bool WindowCommHost::LoadDArbData(const QByteArray& data, const QString& name) {
    QByteArray copy = data;
    QBuffer buffer(&copy);
    if (!buffer.open(QIODevice::ReadOnly)) return false;
    return CDigital::LoadDArbData(buffer, name) == RUN_OK;
}
QString WindowCommHost::USBdev() { return CSG::USBdev; }

void WindowCommHost::KeyStepSlots(int key) { m_window.KeyStepSlots(key); }
void WindowCommHost::remoteArbSlots(const QByteArray& bytes, int ch, bool IsBaseWave, bool en) {
    m_window.remoteArbSlots(bytes, ch, IsBaseWave, en);
}
void WindowCommHost::SetBrightness(int level) { CBackLight::SetBrightness(level); }

bool WindowCommHost::WriteEntries(int ch, std::initializer_list<RemoteParamCodes::EntryWrite> writes) {
    return RemoteParamCodes::WriteEntries(SysParam, ch, writes, [this] { m_window.RemoteChanged(); });
}
