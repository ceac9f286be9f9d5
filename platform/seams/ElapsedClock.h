#pragma once
#include "platform/seams/Clock.h"

#include <cstdint>

// Milliseconds since the last start, read through the clock seam (so a
// virtual clock in a test moves it). Lock-free: any thread may read it.
class ElapsedClock {
public:
    void start() { startUs_.store(Clock::NowUs(), std::memory_order_relaxed); }
    int64_t elapsed() const { return (Clock::NowUs() - startUs_.load(std::memory_order_relaxed)) / 1000; }

private:
    std::atomic<int64_t> startUs_{0};
};
