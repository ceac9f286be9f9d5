#pragma once
#include <mutex>
#include <pthread.h>

// Ends a blocking system call of another thread (a queue receive, a read, a
// send) with EINTR: SIGUSR2, whose handler does nothing, installed without
// SA_RESTART. The SCPI worker's threads and the PC-link USB reader use it.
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
