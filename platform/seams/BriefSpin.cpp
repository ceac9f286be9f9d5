#include "platform/seams/BriefSpin.h"

#include <atomic>
#include <chrono>
#include <mutex>

namespace BriefSpin {

namespace {

// How long a decision holds before the mask is read again.
constexpr int64_t kRecheckNs = 1000 * 1000 * 1000;

bool OwnAffinity(cpu_set_t* set) { return ::sched_getaffinity(0, sizeof *set, set) == 0; }

std::mutex gSourceLock;
AffinitySource& Source() {
    static AffinitySource& source = *new AffinitySource(OwnAffinity);
    return source;
}

std::atomic<bool> gWorthwhile{false};
// When the decision was made; a time before any reading forces one.
std::atomic<int64_t> gDecidedNs{INT64_MIN};

bool Decide() {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::lock_guard<std::mutex> guard(gSourceLock);
    return Source()(&set) && CPU_COUNT(&set) > 1;
}

}  // namespace

void SetAffinitySource(AffinitySource source) {
    {
        std::lock_guard<std::mutex> guard(gSourceLock);
        Source() = source ? std::move(source) : AffinitySource(OwnAffinity);
    }
    gDecidedNs = INT64_MIN;
}

// The steady clock, not the program's: a test may hold that one still, and a
// spin must end whatever it does.
int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool Worthwhile() {
    const int64_t now = NowNs();
    const int64_t decided = gDecidedNs.load(std::memory_order_acquire);
    if (decided != INT64_MIN && now - decided < kRecheckNs) return gWorthwhile.load(std::memory_order_relaxed);
    const bool worthwhile = Decide();
    gWorthwhile.store(worthwhile, std::memory_order_relaxed);
    gDecidedNs.store(now, std::memory_order_release);
    return worthwhile;
}

void Relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__arm__) || defined(__aarch64__)
    asm volatile("yield" ::: "memory");
#else
    asm volatile("" ::: "memory");
#endif
}

}  // namespace BriefSpin
