#pragma once
#include "core/record/CH_Num.h"

#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>

#include <QByteArray>
#include <QString>

class QImage;
class RemoteFace;

// What the PC link needs of the main window and the key thread. The main
// window implements it (its remote slots, panel lock and key lock); tests
// use a recording fake. The engine calls every operation on the GUI thread
// (a USB engine hands them over with a blocking call) except the panel-lock
// and key-lock ones, which are thread-safe and called from the link's thread.
class CommHost {
public:
    virtual ~CommHost() = default;

    // The instrument as the links act on it (functions/RemoteFace.h); it
    // belongs to the GUI thread.
    virtual RemoteFace& Face() = 0;
    // How a hand-off returns: once act has run, or at once with act queued.
    enum class Hop { Wait, Queue };
    // The links' one hand-off to the GUI thread (platform/seams/GuiThread):
    // runs act there with the face. Wait: returns once it has run (at once on
    // the GUI thread itself), false when it could not run; never from a
    // thread the GUI thread may be waiting for. Queue: returns at once, also
    // on the GUI thread, false when it could not be queued.
    bool OnGui(std::function<void(RemoteFace&)> act, Hop hop = Hop::Wait);
    // act's result, made on the GUI thread; fallback when it could not run.
    template <typename F, typename R = std::invoke_result_t<F&, RemoteFace&>>
    R Ask(F fn, R fallback) {
        R result = std::move(fallback);
        OnGui([&](RemoteFace& face) { result = fn(face); });
        return result;
    }
    // Panel lock of the main window. TryLockWin: under the panel-lock mutex,
    // IsCanLockWin(type) and, when true, LockWin(type, ms). ReleaseWin, under
    // the same mutex: when IsCanLockWin(link), the calibration lock (type 0)
    // for ms when calMode, else unlocked (type -1, no deadline).
    virtual bool TryLockWin(int type, int ms) = 0;
    virtual void ReleaseWin(int link, bool calMode, int ms) = 0;
    // The front-panel key lock held while a progress dialog runs.
    virtual bool KeyBoardLocked() = 0;

    // The remote key lock of the key thread; deadlines are program-clock ms.
    virtual uint32_t ClockTick() = 0;
    virtual void SetKeyLocalTimer(unsigned int deadline) = 0;
    virtual void AddKeyLocalTimer(unsigned int deadline) = 0;
    virtual bool SetRealKeyLock(int key, bool locked) = 0;
    virtual int GetRealKeyClock(int key) = 0;
    virtual void GetRealKeyLockAll(unsigned char flags[32]) = 0;

    // The main window's slots.
    virtual void printfscreen(QImage* image) = 0;
    virtual void KeySlots(int key) = 0;
    virtual void InitUIslots(int which) = 0;
    virtual void updeteUI() = 0;
    virtual void SYNC_Opt(int op, int ch) = 0;
    virtual void RemoteWriteParam(int* IsOk, int ch, int addr, void* pvl) = 0;
    virtual void RemoteReadParam(int* IsOk, CH_Num ch, unsigned int addr, double* pvl) = 0;

    // Line i (0-4) of the system information file.
    virtual QString SysInfoLine(int i) = 0;
    // The digital-output pattern loader, with the pattern's file name; false
    // when the pattern is refused.
    virtual bool LoadDArbData(const QByteArray& data, const QString& name) = 0;
    // Mount path of the claimed USB disk, empty without one.
    virtual QString USBdev() = 0;
};
