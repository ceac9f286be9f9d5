#pragma once
#include "remote/pclink/CommRecords.h"

class CommHost;

// Takes the front panel for one link around one chunk and releases it: in
// calibration mode the panel stays in calibration lock for 15 s.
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

private:
    CommHost* m_host;
    CommType m_type;
    bool m_released = false;
};
