#pragma once
#include <mutex>
#include <pthread.h>

// Ends a blocking system call of another thread (a queue receive, a read, a
// send) with EINTR: a signal whose handler does nothing, installed without
// SA_RESTART. It is SIGUSR2, the PC-link reader's wake signal too; both
// handlers do nothing.
//
// A thread enters before its blocking calls and leaves before it ends; a
// wake reaches it only in between, so a thread that has gone is never
// signalled. A wake can come just before the call blocks: the waker repeats
// it until the thread shows that it stopped.
class ThreadWake {
public:
    ThreadWake();
    void Enter();
    void Leave();
    // Signals the thread when it is inside; false when it is not.
    bool Wake();

private:
    std::mutex m_lock;
    pthread_t m_thread{};
    bool m_inside = false;
};
