#pragma once
#include <QObject>
#include <cstdint>

class QWidget;

// Start-up figures: when the main window paints for the first time,
// logs the time since construction, the waits the GUI thread asked the
// clock seam for until then (the board's fixed waits), their difference,
// the CPU time of the process and its resident memory, as one line
// starting "start-up:". It ends with the moment of the paint on the
// monotonic clock, the waits and the GUI thread's CPU time in us, for a benchmark that started the
// process and so also counts what ran before main.
class StartupFigures : public QObject {
public:
    StartupFigures();
    void Watch(QWidget* window);

    // Resident set of this process in kB (host figure, not a board file).
    static long ResidentKb();
    // CPU time of the calling thread in us (host figure).
    static int64_t ThreadCpuUs();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Report();

    int64_t startUs_;
    int64_t waitedAtStartUs_;
    QWidget* window_ = nullptr;
    bool done_ = false;
};
