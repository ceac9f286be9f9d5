#include "platform/seams/Clock.h"
#include "platform/seams/GuiThread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {
// Runs the GUI thread's events, asleep between them, until done is set; a
// slow machine only makes it longer (a cap would leave its callers blocked
// in their joins). The thread that is done says so through Done.
void Serve(const std::atomic<bool>& done) {
    while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Wakes Serve after the flag is set, so it never sleeps past it.
void Done(std::atomic<bool>& done) {
    done = true;
    GuiThread::Post([] {});
}
}  // namespace

TEST(GuiThread, CallRunsOnTheGuiThreadAndGivesItsResult) {
    const std::thread::id gui = std::this_thread::get_id();
    EXPECT_TRUE(GuiThread::IsCurrent());
    EXPECT_EQ(GuiThread::Call([] { return 42; }, -1), 42) << "directly on the GUI thread";

    std::atomic<bool> done{false};
    int result = 0;
    bool ranOnGui = false;
    bool workerIsGui = true;
    std::thread worker([&] {
        workerIsGui = GuiThread::IsCurrent();
        result = GuiThread::Call(
            [&] {
                ranOnGui = std::this_thread::get_id() == gui;
                return 7262;
            },
            -1);
        Done(done);
    });
    Serve(done);
    worker.join();
    EXPECT_FALSE(workerIsGui);
    EXPECT_TRUE(ranOnGui);
    EXPECT_EQ(result, 7262);
}

TEST(GuiThread, CallsFromSeveralThreadsAllRunInTurn) {
    std::atomic<int> finished{0};
    std::atomic<bool> done{false};
    int counter = 0;  // GUI thread only: no lock
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&] {
            for (int i = 0; i < 250; ++i) GuiThread::Run([&] { ++counter; });
            if (++finished == 4) Done(done);
        });
    Serve(done);
    for (auto& w : workers) w.join();
    EXPECT_EQ(counter, 1000);
}

// A thread woken by the virtual clock that then waits for the GUI thread does
// not hold the advancing test up.
TEST(GuiThread, AHandOffParksTheCallerForTheVirtualClock) {
    Clock::ScopedVirtual virt;
    std::atomic<bool> done{false};
    int64_t seenAt = -1;
    std::thread worker([&] {
        Clock::SleepMs(500);
        seenAt = GuiThread::Call([] { return Clock::NowMs(); }, int64_t(-1));
        Done(done);
    });
    ASSERT_TRUE(virt.clock().AwaitSleepers(1));
    const auto start = std::chrono::steady_clock::now();
    virt.clock().Advance(1000 * 1000);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    Serve(done);
    worker.join();
    EXPECT_EQ(seenAt, 1000);
}
