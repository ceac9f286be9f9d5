/*
 * Passes the remote links' requests on to the main window, the key functions and the backlight. It
 * also owns the RemoteFace and serves as that face's window side. CSG creates it before the links
 * and destroys it after them, because they are given a pointer to it.
 */
#include "shell/window/WindowCommHost.h"

#include "core/state/CSysParam.h"
#include "shell/menus/CBackLight.h"
#include "shell/keys/CKeyQThread.h"
#include "shell/window/CSG.h"
#include "shell/keys/KeyMap.h"
#include "shell/menus/SYSInfo.h"

WindowCommHost::WindowCommHost(CSG& window) : m_window(window), m_face(SysParam, *this) {}

bool WindowCommHost::TryLockWin(int type, int ms) { return m_window.TryLockWin(type, ms); }
void WindowCommHost::ReleaseWin(int link, bool calMode, int ms) { m_window.ReleaseWin(link, calMode, ms); }
bool WindowCommHost::KeyBoardLocked() { return CKeyQThread::KeyLock(); }

uint32_t WindowCommHost::ClockTick() { return uint32_t(clock_tick()); }
// The leading :: selects the global function; without it this method and the like-named ones below
// would call themselves.
void WindowCommHost::SetKeyLocalTimer(unsigned int deadline) { ::SetKeyLocalTimer(deadline); }
void WindowCommHost::AddKeyLocalTimer(unsigned int deadline) { ::AddKeyLocalTimer(deadline); }
bool WindowCommHost::SetRealKeyLock(int key, bool locked) { return ::SetRealKeyLock(key, locked); }
// The cast keeps the low eight bits of key, so 256 would ask for key 0.
int WindowCommHost::GetRealKeyClock(int key) { return ::GetRealKeyClock((unsigned char)key) ? 1 : 0; }
void WindowCommHost::GetRealKeyLockAll(unsigned char flags[32]) { ::GetRealKeyLockAll(flags, 32); }

void WindowCommHost::Key(int key) { m_window.KeySlots(key); }
void WindowCommHost::StepKey(int key) { m_window.KeyStepSlots(key); }
void WindowCommHost::KeyAfterDialog(int key) { m_window.KeyAfterDialog(key); }
void WindowCommHost::RemoteChanged() { m_window.RemoteChanged(); }
void WindowCommHost::Screenshot(QImage* image) { m_window.printfscreen_slot(image); }
void WindowCommHost::InitUI(int which) { m_window.InitUIslots(which); }
void WindowCommHost::UpdateUI() { m_window.updeteUI_slot(); }
void WindowCommHost::SyncOpt(int op, int ch) { m_window.SYNC_Opt_slot(op, ch); }

QString WindowCommHost::SysInfoLine(int i) {
    // An index outside the table gives an empty string instead of a read past SYSInfo.
    if (i < 0 || i >= SYSINFO_LINES) return QString();
    return QString::fromLatin1(SYSInfo[i]);
}
void WindowCommHost::SetBrightness(int level) { CBackLight::SetBrightness(level); }
