#pragma once
#include <QMutex>

// The one lock of the soft-key menu: held across a switch of the active menu,
// while the main window paints the soft-key column and while the on-screen
// keyboard installs or removes its key menu. It is not recursive, so nothing
// done under it may take it again, paint the soft-key column synchronously or
// open a modal dialog.
extern QMutex mutex;

// Holds `mutex` for a scope. Taking it again on the thread that holds it would
// hang the panel for good, so that attempt is refused with a diagnostic naming
// the place, and the caller skips its work (Locked() is false).
class CMenuLock {
public:
    explicit CMenuLock(const char* where);
    ~CMenuLock();
    CMenuLock(const CMenuLock&) = delete;
    CMenuLock& operator=(const CMenuLock&) = delete;

    bool Locked() const { return m_locked; }
    // True while the calling thread holds `mutex` through a CMenuLock.
    static bool HeldHere();
    // For work that must not run under the lock (a modal dialog, a synchronous
    // paint of the soft-key column): true, with a diagnostic, when it would.
    static bool Forbidden(const char* what);

private:
    bool m_locked = false;
};
