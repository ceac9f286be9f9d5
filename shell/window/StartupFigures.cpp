/*
 * Measures start-up from this object's construction to the watched window's first paint event. The
 * constructor takes the starting values, Watch installs the filter, and the filter calls Report
 * once. Construct it early and on the GUI thread, since the waits are counted per thread.
 */
#include "shell/window/StartupFigures.h"

#include "platform/seams/Clock.h"

#include <QDebug>
#include <QEvent>
#include <QWidget>
#include <cstdio>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

StartupFigures::StartupFigures() : startUs_(Clock::NowUs()), waitedAtStartUs_(Clock::ThreadWaitedUs()) {}

void StartupFigures::Watch(QWidget* window) {
    window_ = window;
    window->installEventFilter(this);
}

bool StartupFigures::eventFilter(QObject* watched, QEvent* event) {
    // A filter runs before the window handles the event, so the figures are taken just before the
    // first drawing. Returning false lets the paint go on.
    if (!done_ && watched == window_ && event->type() == QEvent::Paint) {
        done_ = true;
        Report();
    }
    return false;
}

void StartupFigures::Report() {
    const int64_t nowUs = Clock::NowUs();
    const int64_t waitedUs = Clock::ThreadWaitedUs() - waitedAtStartUs_;
    const int64_t elapsedMs = (nowUs - startUs_) / 1000;
    const int64_t waitedMs = waitedUs / 1000;
    rusage use {};
    getrusage(RUSAGE_SELF, &use);
    // Seconds and microseconds are summed apart: 1.7 s user and 0.6 s system give 1000 + 1300 =
    // 2300 ms.
    const long cpuMs = long(use.ru_utime.tv_sec + use.ru_stime.tv_sec) * 1000 +
                       long(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1000;
    qDebug().noquote() << QString("start-up: first paint after %1 ms, clock-seam waits %2 ms, own time %3 ms "
                                  "(process CPU %4 ms), VmRSS %5 kB; paint at %6 us, waits %7 us, GUI-thread CPU %8 us")
                              .arg(elapsedMs)
                              .arg(waitedMs)
                              .arg(elapsedMs - waitedMs)
                              .arg(cpuMs)
                              .arg(ResidentKb())
                              .arg(nowUs)
                              .arg(waitedUs)
                              .arg(ThreadCpuUs());
}

int64_t StartupFigures::ThreadCpuUs() {
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

long StartupFigures::ResidentKb() {
    // The process's own memory: read where the kernel keeps it, not in the root.
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return -1;
    long size = 0, resident = 0;
    const int n = std::fscanf(f, "%ld %ld", &size, &resident);
    std::fclose(f);
    // The kernel counts in pages: with 4096-byte pages, 2500 resident pages are 10000 kB. An
    // unreadable file gives -1.
    return n == 2 ? resident * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}
