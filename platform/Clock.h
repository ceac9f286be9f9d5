#pragma once
#include <atomic>
#include <cstdint>

// The delay/clock seam: every wait and every clock read of the system goes
// through it, so tests can run the board's fixed waits on a virtual clock.
namespace Clock {

class Source {
public:
    virtual ~Source() = default;
    virtual int64_t NowUs() = 0;  // monotonic
    virtual void SleepUs(int64_t us) = 0;
};

// Real time, monotonic.
class RealSource : public Source {
public:
    int64_t NowUs() override;
    void SleepUs(int64_t us) override;
};

// A clock that only moves when something sleeps on it or a test advances it.
class VirtualSource : public Source {
public:
    int64_t NowUs() override { return now_.load(); }
    void SleepUs(int64_t us) override { if (us > 0) now_ += us; }
    void Advance(int64_t us) { now_ += us; }
private:
    std::atomic<int64_t> now_{0};
};

// Installs a source (nullptr restores real time). The caller keeps ownership.
void Install(Source* source);
Source& Current();

inline int64_t NowUs() { return Current().NowUs(); }
inline int64_t NowMs() { return Current().NowUs() / 1000; }
inline void SleepUs(int64_t us) { Current().SleepUs(us); }
inline void SleepMs(int64_t ms) { Current().SleepUs(ms * 1000); }

// Installs a virtual clock for the lifetime of the object (tests).
class ScopedVirtual {
public:
    ScopedVirtual() { Install(&clock_); }
    ~ScopedVirtual() { Install(nullptr); }
    VirtualSource& clock() { return clock_; }
private:
    VirtualSource clock_;
};

}  // namespace Clock
