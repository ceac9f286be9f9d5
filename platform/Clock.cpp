/*
 * Keeps the current time source in an atomic pointer, the real monotonic clock by default.
 */
#include "platform/Clock.h"

#include <time.h>

namespace Clock {
namespace {
RealSource gReal;
std::atomic<Source*> gCurrent{&gReal};
}  // namespace

int64_t RealSource::NowUs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

void RealSource::SleepUs(int64_t us) {
    if (us <= 0) return;
    timespec ts{time_t(us / 1000000), long(us % 1000000) * 1000};
    // nanosleep writes the time left back into ts, so an interrupted wait goes on with the
    // remainder.
    while (nanosleep(&ts, &ts) != 0) {
    }
}

void Install(Source* source) { gCurrent = source ? source : &gReal; }

Source& Current() { return *gCurrent.load(); }

}  // namespace Clock
