#pragma once
// A main window for the PC-link engine that records what reaches it.
#include "core/state/CSysParam.h"
#include "functions/RemoteFace.h"
#include "platform/seams/Clock.h"
#include "remote/pclink/CommHost.h"

#include <QCoreApplication>
#include <QImage>
#include <QStringList>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

// The recording is a template over the interface, so the SCPI worker's host
// (which adds to CommHost) records the same way.
template <class Base = CommHost>
class FakeHostOf : public Base {
public:
    // The real face: the tests read what the commands did to the record.
    RemoteFace& Face() override { return face; }
    bool TryLockWin(int type, int ms) override {
        Note("lock " + std::to_string(type) + " " + std::to_string(ms));
        return canLock;
    }
    void ReleaseWin(int link, bool calMode, int ms) override {
        Note("release " + std::to_string(link) + (calMode ? " cal " : " ") + std::to_string(ms));
    }
    bool KeyBoardLocked() override { return keyBoardLocked; }
    uint32_t ClockTick() override { return uint32_t(Clock::NowMs()); }
    void SetKeyLocalTimer(unsigned int d) override { Note("SetKeyLocalTimer " + std::to_string(d)); }
    void AddKeyLocalTimer(unsigned int) override { Note("AddKeyLocalTimer"); }
    bool SetRealKeyLock(int key, bool on) override {
        Note("SetRealKeyLock " + std::to_string(key) + (on ? " on" : " off"));
        return true;
    }
    int GetRealKeyClock(int key) override { return key == 71 ? 1 : 0; }
    void GetRealKeyLockAll(unsigned char flags[32]) override {
        std::memset(flags, 0, 32);
        flags[3] = 1;
    }
    void printfscreen(QImage* image) override {
        Note("printfscreen");
        *image = screen;
    }
    void KeySlots(int key) override { Note("key " + std::to_string(key)); }
    void InitUIslots(int w) override { Note("InitUI " + std::to_string(w)); }
    void updeteUI() override { Note("updeteUI"); }
    void SYNC_Opt(int op, int ch) override { Note("SYNC_Opt " + std::to_string(op) + " " + std::to_string(ch)); }
    void RemoteWriteParam(int* IsOk, int ch, int addr, void* pvl) override {
        double v;
        std::memcpy(&v, pvl, 8);
        Note("write " + std::to_string(ch) + " " + std::to_string(addr) + " " + std::to_string(v));
        *IsOk = writeOk;
    }
    void RemoteReadParam(int* IsOk, CH_Num ch, unsigned int addr, double* pvl) override {
        Note("read " + std::to_string(int(ch)) + " " + std::to_string(addr));
        *pvl = readValue;
        *IsOk = readOk;
    }
    QString SysInfoLine(int i) override { return sysInfo.value(i); }
    bool LoadDArbData(const QByteArray& data, const QString&) override {
        Note("LoadDArbData " + std::to_string(data.size()));
        patterns.push_back(data);
        return dArbOk;
    }
    QString USBdev() override { return usbDev; }

    // The calls so far, after the queued ones have run.
    std::vector<std::string> Calls() {
        QCoreApplication::processEvents();
        std::lock_guard<std::mutex> g(m_);
        return calls_;
    }
    bool Called(const std::string& c) {
        for (const std::string& s : Calls())
            if (s == c) return true;
        return false;
    }
    void Clear() {
        QCoreApplication::processEvents();
        std::lock_guard<std::mutex> g(m_);
        calls_.clear();
    }

    std::atomic<bool> canLock{true};
    std::atomic<bool> keyBoardLocked{false};
    int writeOk = 1;
    int readOk = 1;
    double readValue = 1000;
    bool dArbOk = true;
    RemoteFace face{SysParam};
    QImage screen;
    QStringList sysInfo;
    QString usbDev;
    std::vector<QByteArray> patterns;

protected:
    void Note(const std::string& s) {
        std::lock_guard<std::mutex> g(m_);
        calls_.push_back(s);
    }

private:
    std::mutex m_;
    std::vector<std::string> calls_;
};

using FakeCommHost = FakeHostOf<>;
