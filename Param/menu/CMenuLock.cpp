/*
 * Pairs the menu mutex with a per-thread flag, so a second attempt by the holding thread is
 * refused instead of deadlocking.
 */
#include "Param/menu/CMenuLock.h"

#include <QDebug>

QMutex mutex;

namespace {
thread_local bool tHeld = false;
}

CMenuLock::CMenuLock(const char* where) {
    if (tHeld) {
        qCritical("menu mutex already held by this thread: %s refused", where);
        return;
    }
    mutex.lock();
    tHeld = true;
    m_locked = true;
}

CMenuLock::~CMenuLock() {
    // A refused object must not release the outer holder's lock.
    if (!m_locked) return;
    tHeld = false;
    mutex.unlock();
}

bool CMenuLock::HeldHere() { return tHeld; }

bool CMenuLock::Forbidden(const char* what) {
    if (!tHeld) return false;
    qCritical("%s under the menu mutex refused", what);
    return true;
}
