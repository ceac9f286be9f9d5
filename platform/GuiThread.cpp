/*
 * Runs a function on the Qt application's thread and blocks the caller until it has run or its
 * event is dropped. A caller already on that thread runs it directly, as waiting there for its own
 * queue would deadlock. Other callers queue it and sleep on a Waiter, which the last reference to
 * Release signals.
 */
#include "platform/GuiThread.h"

#include "platform/Clock.h"

#include <QCoreApplication>
#include <QThread>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace GuiThread {
namespace {

struct Waiter {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    bool ran = false;
};

// Travels with the queued call; when the call has run, or its event is
// dropped unrun (the application goes), the caller is let go.
struct Release {
    std::shared_ptr<Waiter> w;
    bool ran = false;
    ~Release() {
        std::lock_guard<std::mutex> g(w->m);
        w->done = true;
        w->ran = ran;
        w->cv.notify_all();
    }
};

}  // namespace

bool IsCurrent() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

bool Run(std::function<void()> fn) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !fn) return false;
    if (QThread::currentThread() == app->thread()) {
        fn();
        return true;
    }
    auto waiter = std::make_shared<Waiter>();
    {
        // This block ends the caller's own reference before the wait; kept longer, it would hold
        // back the destructor that ends the wait.
        auto release = std::make_shared<Release>();
        release->w = waiter;
        QMetaObject::invokeMethod(
            app,
            [fn = std::move(fn), release] {
                fn();
                release->ran = true;
            },
            Qt::QueuedConnection);
    }
    // Gives back a run owed to a virtual clock's waker, which would otherwise wait out its grace
    // time while this thread blocks.
    Clock::Parked parked;
    std::unique_lock<std::mutex> l(waiter->m);
    waiter->cv.wait(l, [&] { return waiter->done; });
    return waiter->ran;
}

}  // namespace GuiThread
