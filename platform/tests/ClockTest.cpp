/*
 * Checks sleeps and timers against a virtual clock that the test moves itself, so deadlines can be
 * compared exactly instead of within a tolerance. Threads are first waited for until they are
 * asleep, then the time is advanced and the recorded wake times are compared. The timer tests add
 * the Qt side: which thread a slot runs on, and what happens to ticks that come due while no event
 * loop runs. One test also uses real time, for a single shot and for one whose context is
 * destroyed.
 */
#include "platform/seams/Clock.h"
#include "platform/seams/ClockTimer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {
// Advance and NowUs count in microseconds, sleeps and timer intervals in milliseconds; this
// converts between them.
constexpr int64_t kMs = 1000;
}

TEST(Clock, SleepersWakeAtTheirDeadlinesInOrderAndAPollLoopDragsNothing) {
    Clock::ScopedVirtual virt;
    Clock::VirtualSource& clock = virt.clock();
    std::atomic<bool> stop{false};
    std::atomic<int> polls{0};
    std::thread poller([&] {
        while (!stop) {
            Clock::SleepMs(10);
            ++polls;
        }
    });
    std::mutex m;
    std::vector<std::pair<int, int64_t>> woke;
    auto sleeper = [&](int id, int ms) {
        Clock::SleepMs(ms);
        std::lock_guard<std::mutex> g(m);
        woke.emplace_back(id, Clock::NowUs());
    };
    std::thread late(sleeper, 1, 250), early(sleeper, 2, 100);
    // All three threads must be asleep before the time moves: one that began its sleep after an
    // Advance would count its deadline from the later time.
    ASSERT_TRUE(clock.AwaitSleepers(3));
    // Real time passes here, so a virtual clock that ran along with it would show in the next two
    // checks.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(Clock::NowUs(), 0) << "nobody but the test moves the time";
    EXPECT_EQ(polls.load(), 0);

    // One microsecond short of 100 ms: the poller has woken at 10, 20, up to 90 ms, which makes 9,
    // and the sleeper due at 100 ms must still be asleep.
    clock.Advance(100 * kMs - 1);
    EXPECT_EQ(polls.load(), 9);
    {
        std::lock_guard<std::mutex> g(m);
        EXPECT_TRUE(woke.empty());
    }
    clock.Advance(1);
    {
        std::lock_guard<std::mutex> g(m);
        EXPECT_EQ(woke, (std::vector<std::pair<int, int64_t>>{{2, 100 * kMs}}));
    }
    clock.Advance(200 * kMs);
    {
        std::lock_guard<std::mutex> g(m);
        EXPECT_EQ(woke, (std::vector<std::pair<int, int64_t>>{{2, 100 * kMs}, {1, 250 * kMs}}));
    }
    EXPECT_EQ(Clock::NowUs(), 300 * kMs);
    EXPECT_EQ(polls.load(), 30);
    early.join();
    late.join();
    // Set before the last advance, so that the poller, asleep until 310 ms, finds it on waking and
    // leaves its loop. The other way round it could go back to sleep with nobody left to move the
    // time, and the join would hang.
    stop = true;
    clock.Advance(10 * kMs);
    poller.join();
}

TEST(Clock, AThreadAsleepWhenTheVirtualClockEndsWakesSafely) {
    std::atomic<int> naps{0};
    std::atomic<bool> stop{false};
    std::thread worker;
    {
        Clock::ScopedVirtual virt;
        worker = std::thread([&] {
            while (!stop) {
                Clock::SleepMs(1000);
                ++naps;
            }
        });
        ASSERT_TRUE(virt.clock().AwaitSleepers(1));
        // Set while the worker still sleeps: the end of the scope wakes it, it counts this one nap
        // and leaves the loop.
        stop = true;
    }
    worker.join();  // woken by the end of the clock, not by a second of real time
    EXPECT_EQ(naps.load(), 1);
}

TEST(Clock, RunUntilIdleFollowsSleepersAndSingleShotsButNotPeriodicTimers) {
    Clock::ScopedVirtual virt;
    ClockTimer tick;
    int ticks = 0;
    QObject::connect(&tick, &ClockTimer::timeout, [&] { ++ticks; });
    tick.Start(40);
    std::vector<int64_t> wakes;
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i) {
            Clock::SleepMs(100);
            wakes.push_back(Clock::NowMs());
        }
    });
    // RunUntilIdle goes by who is asleep, so the worker has to be in its first sleep before it is
    // called.
    ASSERT_TRUE(virt.clock().AwaitSleepers(1));
    int64_t shotAt = -1;
    ClockTimer::SingleShot(20, &tick, [&] { shotAt = Clock::NowMs(); });
    EXPECT_TRUE(virt.clock().RunUntilIdle());
    worker.join();
    EXPECT_EQ(wakes, (std::vector<int64_t>{100, 200, 300}));
    EXPECT_EQ(shotAt, 20);
    EXPECT_EQ(Clock::NowMs(), 300);
    // Ticks fall at 40, 80, up to 280 ms; the next would be at 320, after the last sleeper has
    // finished at 300.
    EXPECT_EQ(ticks, 7) << "every 40 ms up to 300 ms";
    EXPECT_TRUE(tick.IsActive());

    EXPECT_TRUE(virt.clock().RunUntilIdle()) << "a periodic timer alone keeps nothing busy";
    EXPECT_EQ(Clock::NowMs(), 300);
}

TEST(ClockTimer, FiresOnTheVirtualClockAsAdvanced) {
    Clock::ScopedVirtual virt;
    Clock::VirtualSource& clock = virt.clock();
    ClockTimer timer;
    std::vector<int64_t> at;
    QObject::connect(&timer, &ClockTimer::timeout, [&] { at.push_back(Clock::NowMs()); });

    timer.Start(500);
    EXPECT_TRUE(timer.IsActive());
    EXPECT_EQ(timer.IntervalMs(), 500);
    clock.Advance(1600 * kMs);
    EXPECT_EQ(at, (std::vector<int64_t>{500, 1000, 1500}));
    timer.Stop();
    clock.Advance(1000 * kMs);
    EXPECT_EQ(at.size(), 3u) << "stopped";

    at.clear();
    // The clock stands at 1600 + 1000 = 2600 ms here, so the single shot is due at 2900.
    timer.StartOnce(300);
    clock.Advance(1000 * kMs);
    EXPECT_EQ(at, (std::vector<int64_t>{2900}));
    EXPECT_FALSE(timer.IsActive());

    at.clear();
    timer.Start(500);
    clock.Advance(400 * kMs);
    // Started at 3600 ms, the timer was due at 4100; restarted at 4000 it is due at 4500, and the
    // advance to 4600 must show only that one tick.
    timer.Start(500);
    clock.Advance(600 * kMs);
    EXPECT_EQ(at, (std::vector<int64_t>{4500})) << "a restart counts from the restart";
    timer.Stop();
}

TEST(ClockTimer, ASlotMaySleepStopOrDeleteItsTimer) {
    Clock::ScopedVirtual virt;
    ClockTimer tick;
    std::vector<int64_t> at;
    QObject::connect(&tick, &ClockTimer::timeout, [&] {
        at.push_back(Clock::NowMs());
        // The sleep runs on the thread that is advancing the clock, inside the slot, and takes the
        // time from 100 to 130 ms. The next tick is still due at 200, not at 230.
        Clock::SleepMs(30);  // a register write with its settling time
    });
    tick.Start(100);
    auto* once = new ClockTimer;
    int onceRuns = 0;
    QObject::connect(once, &ClockTimer::timeout, [&] {
        ++onceRuns;
        // The timer is destroyed while its own signal is being delivered, so nothing may touch it
        // after the slot returns.
        delete once;
    });
    once->Start(150);
    virt.clock().Advance(350 * kMs);
    EXPECT_EQ(at, (std::vector<int64_t>{100, 200, 300})) << "the period holds through the slot's own waits";
    EXPECT_EQ(onceRuns, 1);
    EXPECT_EQ(Clock::NowMs(), 350);
}

TEST(ClockTimer, AdvancedFromAnotherThreadItFiresQueuedOnItsOwn) {
    Clock::ScopedVirtual virt;
    ClockTimer tick;
    std::vector<std::thread::id> on;
    QObject::connect(&tick, &ClockTimer::timeout, [&] { on.push_back(std::this_thread::get_id()); });
    tick.Start(100);
    // The ticks at 100 and 200 ms come due on the other thread, yet the slot belongs to this one.
    // They stay queued until processEvents, and both are delivered.
    std::thread other([&] { virt.clock().Advance(250 * kMs); });
    other.join();
    EXPECT_TRUE(on.empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(on, (std::vector<std::thread::id>{std::this_thread::get_id(), std::this_thread::get_id()}));
}

// A sleep is not an event loop: the tick that came due meanwhile (however
// many periods) runs once the thread is back in its loop, never inside the
// code that slept, which may hold state the slot would meet half-made.
TEST(ClockTimer, DueWhileItsThreadSleepsItFiresOnceFromTheEventLoop) {
    Clock::ScopedVirtual virt;
    ClockTimer tick;
    std::vector<int64_t> at;
    bool sleeping = false;
    QObject::connect(&tick, &ClockTimer::timeout, [&] {
        EXPECT_FALSE(sleeping);
        at.push_back(Clock::NowMs());
    });
    tick.Start(100);
    sleeping = true;
    // This thread's own sleep moves the clock to 350 ms, past the ticks due at 100, 200 and 300;
    // they merge into one.
    Clock::SleepMs(350);  // the fixed waits of a long FPGA write
    sleeping = false;
    EXPECT_TRUE(at.empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(at, (std::vector<int64_t>{350}));
    virt.clock().Advance(50 * kMs);
    EXPECT_EQ(at, (std::vector<int64_t>{350, 400})) << "the period stays where it was";
}

TEST(ClockTimer, SingleShotOnRealTimeAndNothingOnceItsContextIsGone) {
    QEventLoop loop;
    bool fired = false;
    ClockTimer::SingleShot(10, &loop, [&] {
        fired = true;
        loop.quit();
    });
    {
        QObject gone;
        ClockTimer::SingleShot(5, &gone, [] { ADD_FAILURE() << "context gone"; });
    }
    // Ends the loop after five seconds if the shot never comes, so that a failure shows in the
    // check below instead of as a hang.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_TRUE(fired);

    Clock::ScopedVirtual virt;
    bool zero = false;
    ClockTimer::SingleShot(0, &loop, [&] { zero = true; });
    QCoreApplication::processEvents();
    EXPECT_TRUE(zero) << "a zero time needs no clock";
}
