#pragma once
#include <cstdint>
#include <functional>

#include <sched.h>

// A short busy wait before a blocking one: a thread that would sleep for a
// hand-off that usually comes within microseconds keeps its CPU for a moment,
// so the other side finds it awake. Only where the process may run on more
// than one CPU (its affinity mask), and only while the other side is awake:
// on one CPU, or while the other side sleeps, the spin would take the CPU
// that side needs, so the wait goes to the kernel at once. A spin ends after
// a fixed time on the steady clock, however fast the CPU pauses.
namespace BriefSpin {

// Longest spin: about a loopback round trip of a small request.
constexpr int64_t kSpinNs = 30 * 1000;

// The CPUs this process may run on; false when they cannot be read. Tests put
// in their own; null restores the process's own (sched_getaffinity).
using AffinitySource = std::function<bool(cpu_set_t*)>;
void SetAffinitySource(AffinitySource source);

// Whether a spin can help: more than one CPU in the mask. The mask is read
// again now and then, so a process moved to other CPUs follows.
bool Worthwhile();
void Relax();
// Nanoseconds of the steady clock.
int64_t NowNs();

// True as soon as ready() holds; false after spinNs, once running() says
// the other side no longer runs (it went to sleep, so nothing comes soon), or
// at once where spinning is not worthwhile. Both must be cheap and lock-free.
template <typename Ready, typename Running>
bool Until(Ready ready, Running running, int64_t spinNs = kSpinNs) {
    if (ready()) return true;
    if (!Worthwhile()) return false;
    const int64_t end = NowNs() + spinNs;
    do {
        for (int i = 0; i < 16; ++i) {
            if (ready()) return true;
            if (!running()) return ready();
            Relax();
        }
    } while (NowNs() < end);
    return ready();
}

}  // namespace BriefSpin
