#pragma once
#include "remote/pclink/CommRecords.h"

class CommHost;

// Takes the front panel for one link around one chunk and releases it: in
// calibration mode the panel stays in calibration lock for 15 s. A transfer
// keeps the panel from chunk to chunk: released once, at its end.
class CAutoLockWin {
public:
    static constexpr int kLockMs = 15000;

    CAutoLockWin(CommHost* host, CommType type);
    ~CAutoLockWin();
    CAutoLockWin(const CAutoLockWin&) = delete;
    CAutoLockWin& operator=(const CAutoLockWin&) = delete;

    // Tests and takes the panel in one step; false while the other link holds it.
    bool LockWin();
    void unLockWin();
    // Leaves the panel locked for the next chunk (its deadline still runs).
    void KeepLocked() { m_released = true; }

private:
    CommHost* m_host;
    CommType m_type;
    bool m_released = false;
};
