/*
 * Checks the layers between the program and its host: board paths, outside commands and time. A
 * TempRoot puts the process into the simulation, where paths move under the root and commands are
 * logged with a result chosen by the test. Unsetting WAVEGEN_ROOT and calling Root::Reload leaves
 * it. The clock tests replace the time source, so no real time has to pass.
 */
#include "platform/seams/Clock.h"
#include "platform/seams/CommandRunner.h"
#include "platform/seams/Root.h"
#include "testsupport/TempRoot.h"

#include <QFile>
#include <gtest/gtest.h>

TEST(Root, MapsBoardPathsUnderTheRootOnlyInTheSimulation) {
    {
        TempRoot root;
        EXPECT_TRUE(Root::Simulated());
        EXPECT_EQ(Root::Path(QString("/home/root/Parm.dat")), root.dir() + "/home/root/Parm.dat");
        // Without a leading slash it is no board path and stays as it is.
        EXPECT_EQ(Root::Path(std::string("relative/x")), "relative/x");
    }
    unsetenv("WAVEGEN_ROOT");
    Root::Reload();
    EXPECT_FALSE(Root::Simulated());
    EXPECT_EQ(Root::Path("/dev/fpga"), "/dev/fpga");
}

TEST(CommandRunner, SimulationLogsTheCommandAndNeverRunsIt) {
    TempRoot root;
    const QString trace = root.file("/trace");
    // If this ran, it would leave the file behind.
    EXPECT_EQ(CommandRunner::Run({"touch", trace.toStdString()}), 0);
    EXPECT_FALSE(QFile::exists(trace));
    EXPECT_EQ(root.read(CommandRunner::kLogPath), QByteArray("touch " + trace.toUtf8() + "\n"));
}

TEST(CommandRunner, LogLineQuotesArgumentsThatNeedIt) {
    EXPECT_EQ(CommandRunner::LogLine({"modprobe", "g_usbtmc", "Product=A B", ""}),
              "modprobe g_usbtmc 'Product=A B' ''");
    // A single quote cannot stand inside single quotes in the shell, so the quoting ends, an
    // escaped quote follows, and the quoting starts again.
    EXPECT_EQ(CommandRunner::LogLine({"echo", "it's"}), "echo 'it'\\''s'");
}

TEST(CommandRunner, SimulatedEffectGivesTheExitStatus) {
    TempRoot root;
    CommandRunner::Args seen;
    CommandRunner::SetEffect("rmmod", [&](const CommandRunner::Args& a) { seen = a; return 3; });
    EXPECT_EQ(CommandRunner::Run({"rmmod", "-f", "hostlink"}), 3);
    // The effect refers to the local variable seen, so it has to be taken out before this test
    // ends.
    CommandRunner::SetEffect("rmmod", nullptr);
    EXPECT_EQ(seen, (CommandRunner::Args{"rmmod", "-f", "hostlink"}));
    EXPECT_EQ(CommandRunner::Run({}), -1);
}

TEST(Clock, VirtualClockMakesWaitsFree) {
    Clock::ScopedVirtual virt;
    const int64_t start = Clock::NowMs();
    Clock::SleepMs(200);
    Clock::SleepUs(1);
    EXPECT_EQ(Clock::NowUs() - start * 1000, 200001);
    virt.clock().Advance(1000);
    // 200001 us slept plus 1000 us advanced make 201001 us, which is 201 whole milliseconds.
    EXPECT_EQ(Clock::NowMs() - start, 201);
}

// The start-up figures subtract the waits from the elapsed time: a wait
// counts as long as it lasted, so oversleeping is never taken for own work.
TEST(Clock, ThreadWaitsCountAsLongAsTheyLasted) {
    struct Oversleeping : Clock::Source {
        int64_t now = 0;
        int64_t NowUs() override { return now; }
        void SleepUs(int64_t us) override { now += us + 60; }
    } source;
    Clock::Install(&source);
    const int64_t before = Clock::ThreadWaitedUs();
    Clock::SleepUs(1);
    Clock::SleepMs(10);
    // Waits of zero or less must add nothing; passed on to the source, this one would count 60 us.
    Clock::SleepUs(0);
    Clock::SleepUs(-5);
    // The source is a local object and must not stay installed after the test.
    Clock::Install(nullptr);
    // Each real wait counts with its 60 us of oversleep: 1 + 60 and 10000 + 60.
    EXPECT_EQ(Clock::ThreadWaitedUs() - before, 61 + 10060);
}
