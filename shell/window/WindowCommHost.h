#pragma once
#include "functions/RemoteFace.h"
#include "remote/scpi/worker/ScpiHost.h"

class CSG;

// The main window and the key thread as the PC link and the SCPI worker see
// them.
class WindowCommHost : public ScpiHost {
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

    void printfscreen(QImage* image) override;
    void KeySlots(int key) override;
    void InitUIslots(int which) override;
    void updeteUI() override;
    void SYNC_Opt(int op, int ch) override;
    void RemoteWriteParam(int* IsOk, int ch, int addr, void* pvl) override;
    void RemoteReadParam(int* IsOk, CH_Num ch, unsigned int addr, double* pvl) override;

    QString SysInfoLine(int i) override;
    bool LoadDArbData(const QByteArray& data, const QString& name) override;
    QString USBdev() override;

    void KeyStepSlots(int key) override;
    void remoteArbSlots(const QByteArray& bytes, int ch, bool IsBaseWave, bool en) override;
    void SetBrightness(int level) override;
    bool WriteEntries(int ch, std::initializer_list<RemoteParamCodes::EntryWrite> writes) override;

private:
    CSG& m_window;
    RemoteFace m_face;
};
