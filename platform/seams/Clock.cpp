#include "platform/seams/Clock.h"

#include <chrono>
#include <time.h>

namespace Clock {
namespace {
RealSource gReal;
std::atomic<Source*> gCurrent{&gReal};

// A woken sleeper's run: the waker waits until the sleeper is done with this
// moment (sleeps again, parks or ends) before it moves the time on. A thread
// that blocks on something else instead is given up on after a while, so a
// test can be slowed down but never hung by it.
constexpr auto kSettleGrace = std::chrono::seconds(2);

struct Run {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    void Done() {
        std::lock_guard<std::mutex> g(m);
        done = true;
        cv.notify_all();
    }
    void Await() {
        std::unique_lock<std::mutex> l(m);
        cv.wait_for(l, kSettleGrace, [this] { return done; });
    }
};

// The run this thread owes its waker; given back when it next waits or ends.
struct Owed {
    std::shared_ptr<Run> run;
    ~Owed() { Pay(); }
    void Pay() {
        if (run) run->Done();
        run.reset();
    }
};
thread_local Owed tOwed;
thread_local bool tInSleep = false;

}  // namespace

struct Timeline::Sleeper {
    bool woken = false;
    std::shared_ptr<Run> run;
};

int64_t RealSource::NowUs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

void RealSource::SleepUs(int64_t us) {
    if (us <= 0) return;
    timespec ts{time_t(us / 1000000), long(us % 1000000) * 1000};
    while (nanosleep(&ts, &ts) != 0) {
    }
}

void Timeline::AdvanceTo(int64_t us) {
    for (;;) {
        std::unique_lock<std::mutex> l(m_);
        auto first = entries_.begin();
        if (first == entries_.end() || first->first.first > us) {
            if (us > now_.load()) now_.store(us, std::memory_order_release);
            return;
        }
        if (first->first.first > now_.load()) now_.store(first->first.first, std::memory_order_release);
        Entry e = std::move(first->second);
        ids_.erase(first->first.second);
        entries_.erase(first);
        if (e.sleeper) {
            auto run = std::make_shared<Run>();
            e.sleeper->run = run;
            e.sleeper->woken = true;
            cv_.notify_all();
            l.unlock();
            run->Await();
        } else {
            l.unlock();
            if (e.call) e.call();
        }
    }
}

void Timeline::Sleep(int64_t us) {
    Sleeper s;
    std::unique_lock<std::mutex> l(m_);
    if (us <= 0 || closed_) {
        l.unlock();
        tOwed.Pay();
        return;
    }
    const Key key{now_.load() + us, ++order_};
    entries_[key].sleeper = &s;
    ids_[key.second] = key;
    ++sleepers_;
    // Only now that the next deadline is on the line may the waker move on.
    tOwed.Pay();
    cv_.notify_all();
    cv_.wait(l, [&] { return s.woken || closed_; });
    --sleepers_;
    if (!s.woken) {
        ids_.erase(key.second);
        entries_.erase(key);
    }
    tOwed.run = std::move(s.run);
}

uint64_t Timeline::Add(int64_t atUs, std::function<void()> call, bool busy) {
    std::lock_guard<std::mutex> g(m_);
    const Key key{atUs, ++order_};
    Entry& e = entries_[key];
    e.call = std::move(call);
    e.busy = busy;
    ids_[key.second] = key;
    return key.second;
}

void Timeline::Cancel(uint64_t id) {
    std::function<void()> gone;  // destroyed outside the lock
    std::lock_guard<std::mutex> g(m_);
    auto it = ids_.find(id);
    if (it == ids_.end()) return;
    auto e = entries_.find(it->second);
    if (e != entries_.end() && !e->second.sleeper) {
        gone = std::move(e->second.call);
        entries_.erase(e);
    }
    ids_.erase(it);
}

bool Timeline::RunUntilIdle(int64_t limitUs) {
    const int64_t end = NowUs() + limitUs;
    for (;;) {
        int64_t next = -1;
        {
            std::lock_guard<std::mutex> g(m_);
            for (const auto& e : entries_)
                if (e.second.busy) {
                    next = e.first.first;
                    break;
                }
        }
        if (next < 0) return true;
        if (next > end) {
            AdvanceTo(end);
            return false;
        }
        AdvanceTo(next);
    }
}

bool Timeline::AwaitSleepers(int n, int realMs) {
    std::unique_lock<std::mutex> l(m_);
    return cv_.wait_for(l, std::chrono::milliseconds(realMs), [&] { return sleepers_ >= n; });
}

int Timeline::Sleepers() const {
    std::lock_guard<std::mutex> g(m_);
    return sleepers_;
}

void Timeline::Close() {
    std::lock_guard<std::mutex> g(m_);
    closed_ = true;
    cv_.notify_all();
}

VirtualSource::VirtualSource() : line_(std::make_shared<Timeline>()), driver_(std::this_thread::get_id()) {}

VirtualSource::~VirtualSource() { line_->Close(); }

void VirtualSource::SleepUs(int64_t us) {
    if (us <= 0) return;
    if (std::this_thread::get_id() != driver_) {
        // The sleeper holds the line: the clock may be uninstalled and gone
        // (a test or benchmark ending) before it wakes.
        const std::shared_ptr<Timeline> line = line_;
        line->Sleep(us);
        return;
    }
    const bool outer = tInSleep;
    tInSleep = true;
    line_->AdvanceTo(line_->NowUs() + us);
    tInSleep = outer;
}

bool InSleep() { return tInSleep; }

void VirtualSource::Advance(int64_t us) {
    if (us > 0) line_->AdvanceTo(line_->NowUs() + us);
}

bool VirtualSource::RunUntilIdle(int64_t limitUs) { return line_->RunUntilIdle(limitUs); }

bool VirtualSource::AwaitSleepers(int n, int realMs) { return line_->AwaitSleepers(n, realMs); }

Parked::Parked() { tOwed.Pay(); }

int64_t& ThreadWaitedUs() {
    thread_local int64_t waited = 0;
    return waited;
}

void SleepUs(int64_t us) {
    Source& source = Current();
    // A virtual clock may be gone when its sleeper wakes; its time line is kept.
    const auto* virt = dynamic_cast<VirtualSource*>(&source);
    const std::shared_ptr<Timeline> line = virt ? virt->timeline() : nullptr;
    const int64_t from = source.NowUs();
    source.SleepUs(us);
    if (us > 0) ThreadWaitedUs() += (line ? line->NowUs() : source.NowUs()) - from;
}

void Install(Source* source) { gCurrent = source ? source : &gReal; }

Source& Current() { return *gCurrent.load(); }

int64_t RealNowUs() { return gReal.NowUs(); }
void RealSleepUs(int64_t us) { gReal.SleepUs(us); }

VirtualSource* Virtual() { return dynamic_cast<VirtualSource*>(gCurrent.load()); }

}  // namespace Clock
