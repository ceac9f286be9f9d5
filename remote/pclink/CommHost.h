#pragma once
#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>

class RemoteFace;

// What the remote links need of the main window and the key thread: the
// face, the one hand-off to the GUI thread, and the locks a link takes in
// place. One door: the remote links act on the instrument only through the
// face's functions (functions/RemoteFace.h), one hop to the GUI thread each
// (CommHost::OnGui). The panel lock and the remote key lock are thread-safe
// and taken from the link's own thread. The main window implements it; tests
// use a recording fake.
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
};
