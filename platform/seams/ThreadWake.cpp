/*
 * Interrupts a registered thread with a signal; one mutex guards its id and the inside flag, so
 * Leave cannot return while Wake is signalling.
 */
#include "platform/seams/ThreadWake.h"

#include <csignal>

namespace {

constexpr int kWakeSignal = SIGUSR2;

void NoOp(int) {}

}  // namespace

ThreadWake::ThreadWake() {
    // A function-local static installs the handler once per process, whatever the number of
    // objects.
    static const bool installed = [] {
        struct sigaction sa {};
        sa.sa_handler = NoOp;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = 0;
        return sigaction(kWakeSignal, &sa, nullptr) == 0;
    }();
    (void)installed;
}

void ThreadWake::Enter() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_thread = pthread_self();
    m_inside = true;
}

void ThreadWake::Leave() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_inside = false;
}

bool ThreadWake::Wake() {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_inside) pthread_kill(m_thread, kWakeSignal);
    return m_inside;
}
