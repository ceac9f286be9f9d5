#include "platform/seams/ClockTimer.h"

#include "platform/seams/Clock.h"

#include <QThread>
#include <mutex>

// What the virtual clock holds of a timer. The clock may call from another
// thread, and the timer may go while a call is on its way, so the schedule
// lives here under its own lock and the timer only emits.
struct ClockTimer::Link {
    std::mutex m;
    ClockTimer* timer = nullptr;
    std::weak_ptr<Clock::Timeline> line;
    uint64_t entry = 0;
    uint64_t generation = 0;
    bool once = false;
    int64_t periodUs = 0;
    int64_t deadlineUs = 0;
    bool queued = false;  // a timeout() is on its way to the timer's thread

    // Puts the next deadline on the time line; m held.
    void Schedule(const std::shared_ptr<Link>& self) {
        auto l = line.lock();
        entry = l ? l->Add(deadlineUs, Call(self, generation), once) : 0;
    }

    static std::function<void()> Call(const std::shared_ptr<Link>& self, uint64_t generation) {
        std::weak_ptr<Link> weak = self;
        return [weak, generation] {
            auto link = weak.lock();
            if (!link) return;
            ClockTimer* t = nullptr;
            {
                std::lock_guard<std::mutex> g(link->m);
                t = link->timer;
                if (!t || link->generation != generation) return;
                if (link->once) {
                    link->entry = 0;
                } else {
                    link->deadlineUs += link->periodUs;
                    link->Schedule(link);
                }
                // A sleep of the timer's own thread is not its event loop.
                const bool sleeping = Clock::InSleep();
                if (QThread::currentThread() != t->thread() || sleeping) {
                    // Periods passed within one sleep come out as one.
                    if (sleeping && link->queued) return;
                    link->queued = true;
                    QMetaObject::invokeMethod(
                        t,
                        [t, generation] {
                            {
                                std::lock_guard<std::mutex> g(t->link_->m);
                                t->link_->queued = false;
                            }
                            t->Emit(generation);
                        },
                        Qt::QueuedConnection);
                    return;
                }
            }
            // On the timer's own thread it cannot go meanwhile; the slot may
            // stop or delete it.
            t->Emit(generation);
        };
    }
};

ClockTimer::ClockTimer(QObject* parent) : QObject(parent), real_(this), link_(std::make_shared<Link>()) {
    link_->timer = this;
    connect(&real_, &QTimer::timeout, this, [this] {
        if (once_) active_ = false;
        emit timeout();
    });
}

ClockTimer::~ClockTimer() {
    Stop();
    std::lock_guard<std::mutex> g(link_->m);
    link_->timer = nullptr;
}

void ClockTimer::Start(int ms) { Begin(ms, false); }

void ClockTimer::StartOnce(int ms) { Begin(ms, true); }

void ClockTimer::Begin(int ms, bool once) {
    Stop();
    ms_ = ms;
    once_ = once;
    active_ = true;
    Clock::VirtualSource* virt = Clock::Virtual();
    if (!virt || ms <= 0) {
        real_.setSingleShot(once);
        real_.start(ms > 0 ? ms : 0);
        return;
    }
    std::lock_guard<std::mutex> g(link_->m);
    link_->line = virt->timeline();
    link_->once = once;
    link_->periodUs = int64_t(ms) * 1000;
    link_->deadlineUs = virt->NowUs() + link_->periodUs;
    link_->Schedule(link_);
}

void ClockTimer::Emit(uint64_t generation) {
    {
        std::lock_guard<std::mutex> g(link_->m);
        if (generation != link_->generation) return;
    }
    if (once_) active_ = false;
    emit timeout();
}

void ClockTimer::Stop() {
    active_ = false;
    real_.stop();
    std::lock_guard<std::mutex> g(link_->m);
    ++link_->generation;
    link_->queued = false;
    auto line = link_->line.lock();
    if (line && link_->entry) line->Cancel(link_->entry);
    link_->entry = 0;
}

void ClockTimer::SingleShot(int ms, QObject* context, std::function<void()> fn) {
    if (!context) return;
    auto* timer = new ClockTimer(context);
    connect(timer, &ClockTimer::timeout, context, [timer, fn = std::move(fn)] {
        timer->deleteLater();
        fn();
    });
    timer->StartOnce(ms);
}
