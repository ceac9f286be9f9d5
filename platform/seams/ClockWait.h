#pragma once
#include "platform/seams/Clock.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace Clock {

// Waits on cv, under lock, until pred holds or timeoutUs of the program
// clock have passed; pred's last result. On real time the wait wakes on a
// notify; on a virtual clock it checks again after each step of the clock.
template <typename Pred>
bool WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, int64_t timeoutUs, Pred pred) {
    if (!Virtual()) return cv.wait_for(lock, std::chrono::microseconds(std::max<int64_t>(timeoutUs, 0)), pred);
    constexpr int64_t kStepUs = 1000;
    const int64_t deadline = NowUs() + timeoutUs;
    while (!pred()) {
        const int64_t left = deadline - NowUs();
        if (left <= 0) return false;
        lock.unlock();
        SleepUs(std::min(left, kStepUs));
        lock.lock();
    }
    return true;
}

}  // namespace Clock
