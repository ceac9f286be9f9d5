// The queue, the busy flag, the response buffer and the worker loop.
#include "remote/tests/scpi/ScpiWorkerFixture.h"

#include "platform/seams/Clock.h"
#include "platform/seams/CommandRunner.h"
#include "platform/seams/HostResources.h"
#include "platform/seams/ThreadWake.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fstream>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <thread>

#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::vector<int16_t> Errors() { return ScpiErrors(); }

TEST(ScpiResponseBufferTest, KeepsWhatFitsAndRewindsWhenRead) {
    scpi_msg_reponse_buf_clear();
    EXPECT_EQ(scpi_msg_reponse_avail_len(), 0u);
    std::string big(4097020, 'x');
    ASSERT_EQ(scpi_msg_reponse_write(big.data(), int(big.size())), 0);
    ASSERT_EQ(scpi_msg_reponse_write("0123456789", 10), 0);
    EXPECT_EQ(scpi_msg_reponse_avail_len(), 4097023u);
    char* p = scpi_msg_tx_read_start();
    EXPECT_EQ(std::string(p + 4097020, 3), "012");
    scpi_msg_tx_read_end(4097000);
    EXPECT_EQ(scpi_msg_reponse_avail_len(), 23u);
    p = scpi_msg_tx_read_start();
    scpi_msg_tx_read_end(23);
    EXPECT_EQ(scpi_msg_reponse_avail_len(), 0u);
    // Both positions are back at the start.
    ASSERT_EQ(scpi_msg_reponse_write("ab", 2), 0);
    EXPECT_EQ(scpi_msg_tx_read_start(), p - 4097000);
    scpi_msg_tx_read_end(0);
    EXPECT_EQ(scpi_msg_reponse_write(nullptr, 2), -1);
    scpi_msg_reponse_buf_clear();
}

TEST(ScpiBusyFlagTest, StaysSetUntilEveryMessageIsDoneAndWakesTheWaiter) {
    scpi_muti_write_flg_set();
    scpi_muti_write_flg_set();
    EXPECT_EQ(scpi_msg_reponse_load_finished(), -1);
    scpi_muti_write_flg_clr();
    EXPECT_EQ(scpi_msg_reponse_load_finished(), -1);
    EXPECT_FALSE(scpi_msg_wait_idle(1000));
    std::atomic<bool> woke{false};
    std::thread waiter([&] { woke = scpi_msg_wait_idle(20 * 1000 * 1000); });
    QThread::msleep(20);
    scpi_muti_write_flg_clr();
    waiter.join();
    EXPECT_TRUE(woke.load());
    EXPECT_EQ(scpi_msg_reponse_load_finished(), 0);
}

TEST(ScpiBusyFlagTest, AnOwnersWaitEndsOnItsOwnMessagesOnly) {
    constexpr ScpiOwner kA = 11, kB = 12;
    scpi_msg_set_worker(true);  // replies still to come
    scpi_muti_write_flg_set(kB);
    // Another owner's busy message neither ends the wait early nor holds it.
    EXPECT_TRUE(scpi_msg_wait_done(kA, 1000));
    scpi_muti_write_flg_set(kA);
    EXPECT_FALSE(scpi_msg_wait_done(kA, 1000));
    std::atomic<bool> done{false};
    std::thread reader([&] { done = scpi_msg_wait_done(kA, 20 * 1000 * 1000); });
    QThread::msleep(5);
    scpi_muti_write_flg_clr(kA);
    reader.join();
    EXPECT_TRUE(done.load());
    EXPECT_FALSE(scpi_msg_wait_idle(1000));
    scpi_muti_write_flg_clr(kB);
    EXPECT_TRUE(scpi_msg_wait_idle(1000));
    scpi_msg_set_worker(false);
}

TEST(ScpiBusyFlagTest, AReplyWaitEndsWhenTheWorkerStops) {
    constexpr ScpiOwner kA = 13;
    scpi_msg_set_worker(true);
    scpi_muti_write_flg_set(kA);
    std::atomic<int> done{-1};
    std::thread reader([&] { done = scpi_msg_wait_done(kA, int64_t(600) * 1000 * 1000) ? 1 : 0; });
    scpi_msg_set_worker(false);
    reader.join();
    EXPECT_EQ(done.load(), 0) << "no reply, and no wait for one";
    scpi_muti_write_flg_clr(kA);
}

TEST(ScpiQueueTest, WithoutAWorkerNothingIsPosted) {
    SimBoard board;
    ASSERT_GE(scpi_msg_queue_open(), 0);
    scpi_msg_set_worker(false);
    EXPECT_EQ(scpi_msg_cmd_write("*IDN?\n", 6), -1);
    EXPECT_EQ(scpi_msg_reponse_load_finished(), 0);
    scpi_msg_queue_remove();
}

class ScpiWorkerTest : public ScpiWorkerFixture {};

TEST_F(ScpiWorkerTest, StartLoadsTheUsbtmcDriverWithTheSerialAsItsOwnArgument) {
    const QByteArray log = board_.root.read(CommandRunner::kLogPath);
    EXPECT_TRUE(log.startsWith("rmmod -f hostlink\nrmmod -f g_usbtmc\nmodprobe g_usbtmc Product=ZKR7XXX Serial=SN42\n"))
        << log.toStdString();
    EXPECT_EQ(worker->node(), "/dev/usbtmc200");
}

TEST_F(ScpiWorkerTest, UnitsAndMessagesRunInOrder) {
    EXPECT_EQ(Send("*IDN?\n*IDN?\n"), Idn() + Idn());
    EXPECT_EQ(Send("*IDN?;*IDN?\n"), Idn().substr(0, Idn().size() - 2) + ";" + Idn());
    // The end of the message ends its last unit.
    EXPECT_EQ(Send("*IDN?"), Idn());
    EXPECT_TRUE(Errors().empty());
}

TEST_F(ScpiWorkerTest, MessagesAbove255BytesAreRefusedWhole) {
    const std::string ok = "*IDN?" + std::string(249, ' ') + "\n";
    ASSERT_EQ(ok.size(), 255u);
    EXPECT_EQ(Send(ok), Idn());
    EXPECT_EQ(Send(ok + " "), "");
    EXPECT_EQ(Errors(), std::vector<int16_t>{-223});
    // The next message is unharmed.
    EXPECT_EQ(Send("*IDN?\n"), Idn());
}

TEST_F(ScpiWorkerTest, AnArmedUploadTakesTheNextMessageWhole) {
    EXPECT_EQ(Send("WARB1:CARR\n"), "");
    EXPECT_EQ(Send("*IDN?\n"), "");
    EXPECT_EQ(host.Calls(), std::vector<std::string>{"arb 6 0 base en"});
    EXPECT_EQ(host.arbs.at(0), QByteArray("*IDN?\n"));
    EXPECT_EQ(Send("*IDN?\n"), Idn());
    EXPECT_EQ(Send("WARB2:MOD\n"), "");
    EXPECT_EQ(Send("abc"), "");
    EXPECT_EQ(host.Calls().back(), "arb 3 1 mod en");
    EXPECT_EQ(Send("WARB3:CARR\n"), "");
    EXPECT_EQ(Send("*IDN?\n"), Idn());
    EXPECT_EQ(Errors(), std::vector<int16_t>{-108});
}

TEST_F(ScpiWorkerTest, AnOversizedMessageCancelsTheUploadAndQueuesTooMuchData) {
    EXPECT_EQ(Send("WARB1:CARR\n"), "");
    ASSERT_EQ(scpi_msg_cmd_oversize(), 0);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Errors(), std::vector<int16_t>{-223});
    EXPECT_EQ(ScpiUploads::Peek(kScpiNoOwner).kind, ScpiUploads::kNone);
    EXPECT_EQ(Send("*IDN?\n"), Idn());
    EXPECT_TRUE(host.arbs.empty());
}

// An upload the instrument refuses says so, as a refused settings record
// does; the next message is a command again.
TEST_F(ScpiWorkerTest, ARefusedUploadQueuesIllegalParameterValue) {
    const struct {
        const char* arming;
        bool waveTaken;
        std::vector<int16_t> errors;
    } rows[] = {
        {"WARB1:CARR\n", true, {}},
        {"WARB1:CARR\n", false, {-224}},
        {"WARB2:MOD\n", false, {-224}},
        {"DIG:DAT\n", true, {-224}},  // no digital panel to take it
    };
    for (const auto& r : rows) {
        ScpiClearErrors();
        host.arbOk = r.waveTaken;
        EXPECT_EQ(Send(r.arming), "") << r.arming;
        EXPECT_EQ(Send("[HEAD]: w\r\n"), "") << r.arming;
        EXPECT_EQ(Errors(), r.errors) << r.arming << (r.waveTaken ? " taken" : " refused");
        EXPECT_EQ(Send("*IDN?\n"), Idn()) << r.arming;
    }
    host.arbOk = true;
}

TEST_F(ScpiWorkerTest, AnUploadTakesOnlyTheNextMessageOfItsOwner) {
    constexpr ScpiOwner kA = 21, kB = 22;
    EXPECT_EQ(Send("WARB1:CARR\n", kA), "");
    EXPECT_EQ(Send("*IDN?\n", kB), Idn());
    EXPECT_EQ(Send("WARB2:MOD\n", kB), "");
    EXPECT_EQ(Send("wave of A", kA), "");
    EXPECT_EQ(Send("wave of B", kB), "");
    EXPECT_EQ(host.Calls(), (std::vector<std::string>{"arb 9 0 base en", "arb 9 1 mod en"}));
    EXPECT_EQ(Send("*IDN?\n", kA), Idn());
    EXPECT_TRUE(Errors().empty());
}

// A link may close after its arming command was posted and before the worker
// ran it: what that command arms is void too.
TEST_F(ScpiWorkerTest, ACancelVoidsTheArmingOfAMessagePostedBeforeIt) {
    constexpr ScpiOwner kA = 31, kBlocker = 32;
    // Holds the worker on the GUI thread, which serves nothing until WaitIdle.
    ASSERT_EQ(scpi_msg_cmd_write("SYST:CONF?\n", 11, kBlocker), 0);
    ASSERT_EQ(scpi_msg_cmd_write("WARB1:CARR\n", 11, kA), 0);
    ScpiUploads::Cancel(kA);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(ScpiUploads::Peek(kA).kind, ScpiUploads::kNone);
    // The link's next session arms as usual.
    EXPECT_EQ(Send("*IDN?\n", kA), Idn());
    EXPECT_EQ(Send("WARB1:CARR\n", kA), "");
    EXPECT_EQ(ScpiUploads::Peek(kA).kind, ScpiUploads::kCarrierWave);
    EXPECT_TRUE(host.arbs.empty());
}

// A link's messages keep their order when it closes: the message posted after
// an arming is its upload, never a command, whether the arming ran before the
// close or only after it. An arming with nothing after it is cancelled.
struct CloseRow {
    const char* name;
    enum class ArmingRuns { BeforeTheClose, AfterTheClose } arming;
    enum class DataSent { Yes, No } data;
};

TEST_F(ScpiWorkerTest, ALinkThatClosesAfterItsDataStillUploadsIt) {
    const std::string data = "CHAN1:BASE:FREQ 1230.5\n";
    const CloseRow rows[] = {
        {"data posted, arming already run", CloseRow::ArmingRuns::BeforeTheClose, CloseRow::DataSent::Yes},
        {"arming and data both still queued", CloseRow::ArmingRuns::AfterTheClose, CloseRow::DataSent::Yes},
        {"arming run, nothing after it", CloseRow::ArmingRuns::BeforeTheClose, CloseRow::DataSent::No},
        {"arming queued, nothing after it", CloseRow::ArmingRuns::AfterTheClose, CloseRow::DataSent::No},
    };
    ScpiOwner owner = 41;
    constexpr ScpiOwner kBlocker = 40;
    for (const CloseRow& row : rows) {
        SCOPED_TRACE(row.name);
        host.Clear();
        host.arbs.clear();
        ++owner;
        if (row.arming == CloseRow::ArmingRuns::BeforeTheClose) {
            EXPECT_EQ(Send("WARB1:CARR\n", owner), "");
            ASSERT_EQ(ScpiUploads::Peek(owner).kind, ScpiUploads::kCarrierWave);
        } else {
            // Holds the worker on the GUI thread, which serves nothing until WaitIdle.
            ASSERT_EQ(scpi_msg_cmd_write("SYST:CONF?\n", 11, kBlocker), 0);
            ASSERT_EQ(scpi_msg_cmd_write("WARB1:CARR\n", 11, owner), 0);
        }
        if (row.data == CloseRow::DataSent::Yes) {
            ASSERT_EQ(scpi_msg_cmd_write(data.data(), int(data.size()), owner), 0);
        }
        ScpiUploads::Cancel(owner);
        ASSERT_TRUE(WaitIdle());
        TakeReply(kBlocker);
        const bool uploaded = row.data == CloseRow::DataSent::Yes;
        ASSERT_EQ(host.arbs.size(), uploaded ? 1u : 0u);
        if (uploaded) {
            EXPECT_EQ(host.arbs.at(0), QByteArray::fromStdString(data));
        }
        for (const std::string& call : host.Calls()) EXPECT_EQ(call.rfind("arb ", 0), 0u) << call;
        EXPECT_EQ(ScpiUploads::Peek(owner).kind, ScpiUploads::kNone);
        EXPECT_TRUE(Errors().empty());
        // The link's id, taken again, runs commands as commands.
        EXPECT_EQ(Send("*IDN?\n", owner), Idn());
    }
}

TEST_F(ScpiWorkerTest, AReplyIsNeverTakenForALaterCommand) {
    // Two queries posted back to back: the reader that waited sees the second's.
    ASSERT_EQ(scpi_msg_cmd_write("*IDN?\n", 6), 0);
    ASSERT_EQ(scpi_msg_cmd_write("*IDN?;*IDN?\n", 12), 0);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(TakeReply(), Idn().substr(0, Idn().size() - 2) + ";" + Idn());
}

TEST_F(ScpiWorkerTest, RepliesGoOnlyToTheOwnerOfTheirMessage) {
    // Owner 1's reply is still unread when owner 2's message runs.
    const std::string one = Idn();
    const std::string two = Idn().substr(0, Idn().size() - 2) + ";" + Idn();
    ASSERT_EQ(scpi_msg_cmd_write("*IDN?\n", 6, 1), 0);
    ASSERT_EQ(scpi_msg_cmd_write("*IDN?;*IDN?\n", 12, 2), 0);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(scpi_msg_reponse_avail_len(3), 0u) << "nothing for an owner that asked nothing";
    const auto take = [](ScpiOwner owner, int max) {
        const char* p = scpi_msg_tx_read_start(owner);
        const std::string got(p, std::min<unsigned>(scpi_msg_tx_held_len(), unsigned(max)));
        scpi_msg_tx_read_end(int(got.size()));
        return got;
    };
    EXPECT_EQ(take(1, 10) + take(1, 1000), one) << "a set-aside reply reads in parts";
    EXPECT_EQ(take(2, 1000), two);
    EXPECT_EQ(scpi_msg_reponse_avail_len(1), 0u);
    // A later message of the same owner drops its unread reply.
    ASSERT_EQ(scpi_msg_cmd_write("*IDN?\n", 6, 1), 0);
    ASSERT_EQ(scpi_msg_cmd_write("*IDN?;*IDN?\n", 12, 2), 0);
    ASSERT_EQ(scpi_msg_cmd_write("*IDN?;*IDN?\n", 12, 1), 0);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(take(1, 1000), two);
    scpi_msg_reply_drop(2);
    EXPECT_EQ(scpi_msg_reponse_avail_len(2), 0u);
}

// Whether the thread is asleep (in a blocking call).
bool Sleeping(pid_t tid) {
    if (tid == 0) return false;
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'S';
}

// A message as another program on the host might put into the queue.
template <size_t N>
struct ForeignMessage {
    long mtype;
    char body[N];
};

TEST_F(ScpiWorkerTest, AMessageOfAnotherSizeOrOriginIsSkippedAndTheWorkerServesOn) {
    const int id = ::msgget(HostResources::Current().scpiQueueKey, 0);
    ASSERT_GE(id, 0);
    ForeignMessage<100> big{6, {}};
    ASSERT_EQ(::msgsnd(id, &big, sizeof big.body, IPC_NOWAIT), 0);
    ForeignMessage<8> forged{6, {1, 2, 3, 4, 5, 6, 7, 8}};  // an address this program never posted
    ASSERT_EQ(::msgsnd(id, &forged, sizeof forged.body, IPC_NOWAIT), 0);
    ForeignMessage<2> small{6, {'x', 'y'}};
    ASSERT_EQ(::msgsnd(id, &small, sizeof small.body, IPC_NOWAIT), 0);
    EXPECT_EQ(Send("*IDN?\n"), Idn());
    EXPECT_FALSE(worker->LoopEnded());
    EXPECT_EQ(Send("*IDN?\n"), Idn());
}

// Another program on the same queue (a second instrument on this root) may
// take the stop mark: the stop still ends the worker, by a signal.
TEST_F(ScpiWorkerTest, AStopEndsTheWorkerWhenAnotherProgramTakesItsMark) {
    const int id = ::msgget(HostResources::Current().scpiQueueKey, 0);
    ASSERT_GE(id, 0);
    worker.reset();
    // A worker stopped before its loop began leaves its mark unread.
    ForeignMessage<8> stale{};
    while (::msgrcv(id, &stale, sizeof stale.body, kScpiStopType, IPC_NOWAIT) >= 0) {
    }
    // The thief waits for stop marks before the next worker waits for anything.
    std::atomic<pid_t> thiefTid{0};
    std::thread thief([&] {
        thiefTid = pid_t(::syscall(SYS_gettid));
        ForeignMessage<8> mark{};
        (void)!::msgrcv(id, &mark, sizeof mark.body, kScpiStopType, 0);
    });
    while (!Sleeping(thiefTid.load())) std::this_thread::yield();
    worker = std::make_unique<scpi_thread>(&host);
    EXPECT_EQ(Send("*IDN?\n"), Idn());
    worker.reset();
    EXPECT_FALSE(scpi_msg_worker_running());
    thief.join();
}

// A receive that no mark reaches (another program took it) ends when the
// stop's signal breaks it.
TEST(ScpiQueueTest, ASignalEndsAReceiveOnceTheStopIsSet) {
    SimBoard board;
    ASSERT_GE(scpi_msg_queue_open(), 0);
    scpi_msg_set_worker(true);
    std::atomic<bool> stop{false};
    std::atomic<int> result{-1};
    ThreadWake wake;
    std::thread receiver([&] {
        wake.Enter();
        scpi_queue_msg msg{};
        result = scpi_msg_cmd_read(&msg, &stop) ? 1 : 0;
        wake.Leave();
    });
    // A signal without the stop leaves the receive waiting.
    while (!wake.Wake()) std::this_thread::yield();
    stop = true;
    while (result.load() < 0) {
        wake.Wake();
        std::this_thread::yield();
    }
    receiver.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_FALSE(wake.Wake()) << "a thread that left is never signalled";
    scpi_msg_set_worker(false);
    scpi_msg_queue_remove();
}

TEST(ScpiQueueTest, TheFirstOpenEmptiesTheQueueWhateverItsMessagesHold) {
    SimBoard board;
    const int id = ::msgget(HostResources::Current().scpiQueueKey, IPC_CREAT | 0600);
    ASSERT_GE(id, 0);
    ForeignMessage<300> big{5, {}};
    ASSERT_EQ(::msgsnd(id, &big, sizeof big.body, IPC_NOWAIT), 0);
    ForeignMessage<8> small{7, {}};
    ASSERT_EQ(::msgsnd(id, &small, sizeof small.body, IPC_NOWAIT), 0);
    ASSERT_EQ(scpi_msg_queue_open(), id);
    msqid_ds st{};
    ASSERT_EQ(::msgctl(id, IPC_STAT, &st), 0);
    EXPECT_EQ(st.msg_qnum, 0u);
    scpi_msg_queue_remove();
}

TEST(ScpiQueueTest, TheSimulationRemovesItsQueueWhenTheProgramEnds) {
    SimBoard board;
    const key_t key = HostResources::Current().scpiQueueKey;
    EXPECT_EXIT(
        {
            scpi_msg_queue_open();
            std::exit(::msgget(key, 0) >= 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_LT(::msgget(key, 0), 0) << "the queue outlived its program";
}

// A stop made at once after the start, on a virtual clock and one CPU
// shared with a busy thread: the worker's thread may not have run yet, and
// the stop must wait for it rather than count the virtual time out.
TEST_F(ScpiWorkerTest, AStopRightAfterTheStartWaitsForTheWorkerOnAVirtualClock) {
    worker.reset();
    cpu_set_t all;
    ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof all, &all), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &all)) {
            CPU_SET(c, &one);
            break;
        }
    ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof one, &one), 0);
    std::atomic<bool> busy{true};
    std::thread hog([&] {
        while (busy.load()) {
        }
    });
    {
        Clock::ScopedVirtual time;
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(i);
            auto w = std::make_unique<scpi_thread>(&host);
            ASSERT_TRUE(w->Stop());
            EXPECT_TRUE(w->LoopEnded());
        }
    }
    busy = false;
    hog.join();
    ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof all, &all), 0);
    worker = std::make_unique<scpi_thread>(&host);
    EXPECT_EQ(Send("*IDN?\n"), Idn());
}

TEST_F(ScpiWorkerTest, SwitchingThePortTwiceLeavesOneWorkerLoop) {
    for (int i = 0; i < 2; ++i) {
        scpi_thread* old = worker.get();
        worker.reset();
        EXPECT_FALSE(scpi_msg_worker_running());
        EXPECT_EQ(scpi_msg_cmd_write("*IDN?\n", 6), -1);
        worker = std::make_unique<scpi_thread>(&host);
        (void)old;
        EXPECT_EQ(Send("*IDN?\n"), Idn());
    }
    const QString log = QString::fromLatin1(board_.root.read(CommandRunner::kLogPath));
    EXPECT_EQ(log.count("modprobe g_usbtmc"), 3);
    EXPECT_EQ(log.count("rmmod -f g_usbtmc"), 3 + 2);  // each start, and each reader's end
}

}  // namespace
