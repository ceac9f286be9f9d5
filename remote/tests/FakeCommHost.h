#pragma once
// A main window for the PC-link engine that records what reaches it.
#include "Param/menu/CHostWindow.h"
#include "Param/menu/KBD_KEY.h"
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

// The recording is a template over the interface, so a host that adds to
// CommHost records the same way. The host is the face's window too, and its
// face records the parameter codes, the uploaded waves and the patterns in
// place of carrying them out.
template <class Base = CommHost>
class FakeHostOf : public Base, public RemoteWindow {
public:
    // The real face but for what it records: the tests read what the
    // commands did to the record.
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

    // The window.
    void Key(int key) override { Note("key " + std::to_string(key)); }
    void StepKey(int key) override { Note("stepkey " + std::to_string(key)); }
    void RemoteChanged() override { Key(KEY_REMOTE_CHANGED); }
    void Screenshot(QImage* image) override {
        Note("printfscreen");
        *image = screen;
    }
    void InitUI(int w) override { Note("InitUI " + std::to_string(w)); }
    void UpdateUI() override { Note("updeteUI"); }
    void SyncOpt(int op, int ch) override { Note("SYNC_Opt " + std::to_string(op) + " " + std::to_string(ch)); }
    QString SysInfoLine(int i) override { return sysInfo.value(i); }
    void SetBrightness(int level) override { Note("brightness " + std::to_string(level)); }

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
    bool arbOk = true;
    // What the face records.
    class Face_ : public RemoteFace {
    public:
        explicit Face_(FakeHostOf& host) : RemoteFace(SysParam, host), m_host(host) {}
        bool WriteParam(int ch, int code, double v) override {
            m_host.Note("write " + std::to_string(ch) + " " + std::to_string(code) + " " + std::to_string(v));
            return m_host.writeOk != 0;
        }
        bool ReadParam(CH_Num ch, unsigned code, double* v) override {
            m_host.Note("read " + std::to_string(int(ch)) + " " + std::to_string(code));
            *v = m_host.readValue;
            return m_host.readOk != 0;
        }
        bool ScpiLoadWave(const QByteArray& bytes, int ch, bool carrier, bool en) override {
            m_host.Note("arb " + std::to_string(bytes.size()) + " " + std::to_string(ch) +
                        (carrier ? " base" : " mod") + (en ? " en" : ""));
            m_host.arbs.push_back(bytes);
            return m_host.arbOk;
        }
        bool LoadDigitalPattern(const QByteArray& data, const QString&) override {
            m_host.Note("LoadDArbData " + std::to_string(data.size()));
            m_host.patterns.push_back(data);
            return m_host.dArbOk;
        }

    private:
        FakeHostOf& m_host;
    };
    Face_ face{*this};
    QImage screen;
    QStringList sysInfo;
    std::vector<QByteArray> patterns;
    std::vector<QByteArray> arbs;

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
