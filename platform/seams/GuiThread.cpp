#include "platform/seams/GuiThread.h"

#include "platform/seams/Clock.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <condition_variable>
#include <deque>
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

void Finish(Waiter& w, bool ran) {
    std::lock_guard<std::mutex> g(w.m);
    w.done = true;
    w.ran = ran;
    w.cv.notify_all();
}

struct Job {
    std::function<void()> fn;
    std::shared_ptr<Waiter> waiter;
};

// The calls travel in our own queue, under a lock every thread sees; Qt only
// carries a bare wake-up by slot name. Qt's event queue locks are invisible
// to ThreadSanitizer, so a call object built in one thread and run in another
// would look unordered.
std::mutex gJobsLock;
std::deque<Job> gJobs;

bool Take(Job& job) {
    std::lock_guard<std::mutex> g(gJobsLock);
    if (gJobs.empty()) return false;
    job = std::move(gJobs.front());
    gJobs.pop_front();
    return true;
}

// The application goes: queued calls never run, their callers are let go.
void DropAll() {
    Job job;
    while (Take(job)) Finish(*job.waiter, false);
}

}  // namespace

// Lives on the main thread from static initialisation on, so no thread
// builds it, or registers with Qt, while another uses it.
class Drainer : public QObject {
    Q_OBJECT
public:
    Drainer() { qAddPostRoutine(DropAll); }
public slots:
    // One wake-up per queued call: runs the oldest.
    void RunOne() {
        Job job;
        if (!Take(job)) return;
        job.fn();
        Finish(*job.waiter, true);
    }
};

namespace {
Drainer gDrainer;
}  // namespace

bool IsCurrent() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

namespace {

bool Enqueue(std::function<void()> fn, std::shared_ptr<Waiter> waiter) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !fn || gDrainer.thread() != app->thread()) return false;
    // Posted under the queue's lock, which the GUI thread takes before Qt
    // frees the wake-up: that orders Qt's event object for the checker.
    std::lock_guard<std::mutex> g(gJobsLock);
    gJobs.push_back(Job{std::move(fn), std::move(waiter)});
    if (!QMetaObject::invokeMethod(&gDrainer, "RunOne", Qt::QueuedConnection)) {
        gJobs.pop_back();
        return false;
    }
    return true;
}

}  // namespace

bool Post(std::function<void()> fn) { return Enqueue(std::move(fn), std::make_shared<Waiter>()); }

bool Run(std::function<void()> fn) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !fn) return false;
    if (QThread::currentThread() == app->thread()) {
        fn();
        return true;
    }
    auto waiter = std::make_shared<Waiter>();
    if (!Enqueue(std::move(fn), waiter)) return false;
    Clock::Parked parked;
    std::unique_lock<std::mutex> l(waiter->m);
    waiter->cv.wait(l, [&] { return waiter->done; });
    return waiter->ran;
}

}  // namespace GuiThread

#include "GuiThread.moc"
