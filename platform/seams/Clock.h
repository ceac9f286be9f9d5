#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

// The delay/clock seam: every wait and every clock read of the system goes
// through it, so tests can run the board's fixed waits on a virtual clock.
// Timers are in platform/seams/ClockTimer.h. The rules: platform/THREADING.md.
namespace Clock {

class Source {
public:
    virtual ~Source() = default;
    virtual int64_t NowUs() = 0;  // monotonic; async-signal-safe
    virtual void SleepUs(int64_t us) = 0;
};

// Real time, monotonic.
class RealSource : public Source {
public:
    int64_t NowUs() override;
    void SleepUs(int64_t us) override;
};

// The virtual clock's time line: the time, and who waits for which moment
// (sleeping threads and timers), in deadline order. Shared, so a timer can
// outlive the clock it was started on.
class Timeline {
public:
    int64_t NowUs() const { return now_.load(std::memory_order_acquire); }

    // Moves the time to `us`, handing each moment on the way to its waiters
    // in deadline order (equal deadlines in the order they were set): a
    // sleeping thread is woken and runs until it sleeps again, waits for the
    // GUI thread or ends before the time moves on; a timer's call is made on
    // the calling thread.
    void AdvanceTo(int64_t us);
    // Blocks the calling thread until the time reaches now + us.
    void Sleep(int64_t us);

    // A call made when the time passes `atUs`; busy ones keep RunUntilIdle
    // going (single-shot timers), the others do not (periodic ones).
    uint64_t Add(int64_t atUs, std::function<void()> call, bool busy);
    void Cancel(uint64_t id);

    bool RunUntilIdle(int64_t limitUs);
    bool AwaitSleepers(int n, int realMs);
    int Sleepers() const;
    // Wakes every sleeper for good (the clock goes away).
    void Close();

private:
    struct Sleeper;
    struct Entry {
        Sleeper* sleeper = nullptr;  // else a call
        std::function<void()> call;
        bool busy = true;
    };
    using Key = std::pair<int64_t, uint64_t>;  // deadline, order

    mutable std::mutex m_;
    std::condition_variable cv_;
    std::atomic<int64_t> now_{0};
    uint64_t order_ = 0;
    std::map<Key, Entry> entries_;
    std::map<uint64_t, Key> ids_;
    int sleepers_ = 0;
    bool closed_ = false;
};

// A clock that moves only when it is told to. The thread that creates it
// drives it: its sleeps advance the time (as Advance does). Any other thread
// that sleeps on it blocks until the time passes its deadline, so a thread
// polling every 10 ms never moves the time for the others.
class VirtualSource : public Source {
public:
    VirtualSource();
    ~VirtualSource() override;
    VirtualSource(const VirtualSource&) = delete;
    VirtualSource& operator=(const VirtualSource&) = delete;

    int64_t NowUs() override { return line_->NowUs(); }
    void SleepUs(int64_t us) override;

    // Moves the time forward by us (see Timeline::AdvanceTo).
    void Advance(int64_t us);
    // Moves from deadline to deadline until no thread sleeps on the clock and
    // no single-shot timer waits, or until limitUs has passed; true when idle.
    // Periodic timers fire on the way but keep nothing busy.
    bool RunUntilIdle(int64_t limitUs = 3600LL * 1000000);
    // Waits (real time, at most realMs) until n threads sleep on the clock.
    bool AwaitSleepers(int n, int realMs = 5000);
    int Sleepers() const { return line_->Sleepers(); }

    const std::shared_ptr<Timeline>& timeline() const { return line_; }

private:
    std::shared_ptr<Timeline> line_;
    std::thread::id driver_;
};

// True while the calling thread is inside a sleep that moves the virtual
// time (the driver's own waits): timers due meanwhile must not run here.
bool InSleep();

// Installs a source (nullptr restores real time). The caller keeps ownership.
void Install(Source* source);
Source& Current();
// The installed virtual clock, or nullptr on real time.
VirtualSource* Virtual();

inline int64_t NowUs() { return Current().NowUs(); }
inline int64_t NowMs() { return Current().NowUs() / 1000; }
// The time the calling thread has spent in its waits so far, as long as
// each took on the source, not as long as it was asked for (a 1 us sleep
// takes tens of us on a real clock); the start-up figures subtract it from
// the elapsed time.
int64_t& ThreadWaitedUs();
void SleepUs(int64_t us);
inline void SleepMs(int64_t ms) { SleepUs(ms * 1000); }
// Real time whatever source is installed: for the bounds that keep a user's
// wait finite (a stop), which a virtual clock must not shorten to nothing.
int64_t RealNowUs();
void RealSleepUs(int64_t us);

// Marks a wait for another thread's work (a blocking call to the GUI thread):
// a virtual clock that woke this thread moves on instead of waiting for it.
class Parked {
public:
    Parked();
};

// Installs a virtual clock for the lifetime of the object (tests); the
// creating thread drives it.
class ScopedVirtual {
public:
    ScopedVirtual() { Install(&clock_); }
    ~ScopedVirtual() { Install(nullptr); }
    VirtualSource& clock() { return clock_; }
private:
    VirtualSource clock_;
};

}  // namespace Clock
