#pragma once
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>

// The timer form of the clock seam: periodic and single-shot timers that
// run on the installed clock. On real time it is a QTimer; on a virtual
// clock it fires when the clock is advanced past its deadline, so ticks and
// time-outs cost nothing in tests. timeout() is emitted on the timer's
// thread: at once when the clock is advanced there, else queued to it. A
// time of 0 or less fires on the next event-loop turn, as a QTimer does,
// whatever the clock. Like a QTimer it is used on its own thread only.
class ClockTimer : public QObject {
    Q_OBJECT
public:
    explicit ClockTimer(QObject* parent = nullptr);
    ~ClockTimer() override;

    // Every ms from now until stopped; a running timer starts again.
    void Start(int ms);
    // Once, ms from now.
    void StartOnce(int ms);
    void Stop();
    bool IsActive() const { return active_; }
    int IntervalMs() const { return ms_; }

    // Calls fn once on the context's thread ms from now; nothing when the
    // context is gone by then.
    static void SingleShot(int ms, QObject* context, std::function<void()> fn);

signals:
    void timeout();

private:
    struct Link;
    void Begin(int ms, bool once);
    void Emit(uint64_t generation);

    QTimer real_;
    std::shared_ptr<Link> link_;
    bool active_ = false;
    bool once_ = false;
    int ms_ = 0;
};
