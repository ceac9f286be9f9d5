/*
 * The guard gives its panel back at most once: unLockWin sets a flag first, so the destructor's
 * call after it does nothing.
 */
#include "remote/pclink/CAutoLockWin.h"

#include "remote/pclink/CComm.h"
#include "remote/pclink/CommHost.h"

CAutoLockWin::CAutoLockWin(CommHost* host, CommType type) : m_host(host), m_type(type) {}

CAutoLockWin::~CAutoLockWin() { unLockWin(); }

bool CAutoLockWin::LockWin() { return m_host && m_host->TryLockWin(m_type, kLockMs); }

void CAutoLockWin::unLockWin() {
    if (m_released || !m_host) return;
    m_released = true;
    m_host->ReleaseWin(m_type, CComm::IsCalMode.load(), kLockMs);
}
