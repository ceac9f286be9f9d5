#pragma once
#include "functions/RemoteFace.h"
#include "remote/pclink/CommHost.h"

class CSG;

// The main window and the key thread as the remote links see them: the host
// with the face and the links' locks, and the window's share of the face's
// acts.
class WindowCommHost : public CommHost, public RemoteWindow {
public:
    explicit WindowCommHost(CSG& window);

    RemoteFace& Face() override { return m_face; }

    bool TryLockWin(int type, int ms) override;
    void ReleaseWin(int link, bool calMode, int ms) override;
    bool KeyBoardLocked() override;

    uint32_t ClockTick() override;
    void SetKeyLocalTimer(unsigned int deadline) override;
    void AddKeyLocalTimer(unsigned int deadline) override;
    bool SetRealKeyLock(int key, bool locked) override;
    int GetRealKeyClock(int key) override;
    void GetRealKeyLockAll(unsigned char flags[32]) override;

    void Key(int key) override;
    void StepKey(int key) override;
    void KeyAfterDialog(int key) override;
    void RemoteChanged() override;
    void Screenshot(QImage* image) override;
    void InitUI(int which) override;
    void UpdateUI() override;
    void SyncOpt(int op, int ch) override;
    QString SysInfoLine(int i) override;
    void SetBrightness(int level) override;

private:
    CSG& m_window;
    RemoteFace m_face;
};
