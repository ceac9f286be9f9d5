// The key interrupt against everything else the program does at once: a
// handler shaped like the key handler (one key read, the ring, the click)
// interrupts threads that map paths, log commands and write registers.
#include "core/hw/CSetParam.h"
#include "platform/seams/CommandRunner.h"
#include "platform/seams/FpgaPort.h"
#include "platform/seams/FpgaReg.h"
#include "platform/seams/Root.h"
#include "platform/sim/SimFpga.h"
#include "testsupport/SimBoard.h"

#include <QFile>
#include <atomic>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <pthread.h>
#include <random>
#include <thread>
#include <vector>

namespace {

// A ring written only by the handler: the index is claimed, the entry filled,
// then published.
constexpr int kRing = 1 << 14;
// The ring holds 16384 entries and the test makes 2000 presses, so the index does not wrap and
// entry i belongs to press i.
std::atomic<uint8_t> gRing[kRing];
std::atomic<int> gWritten{0};
// Counts filled entries. gWritten rises before the entry is stored, so the test waits on this
// counter instead.
std::atomic<int> gPublished{0};

// Runs on whichever worker the signal interrupts, possibly halfway through that worker's own
// register write, so results leave only through atomics.
void OnKeyIrq(int) {
    const int scan = CSetParam::GetKey();
    // An interrupt that finds no key claims no entry and makes no click, which keeps both counts
    // equal to the presses.
    if (scan == SimFpga::kNoKey) return;
    const int at = gWritten.fetch_add(1);
    gRing[at % kRing].store(uint8_t(scan), std::memory_order_relaxed);
    // The release pairs with the acquire load in the test's wait: once the count reaches i + 1,
    // the scan code stored before it is visible too.
    gPublished.fetch_add(1, std::memory_order_release);
    CSetParam::SetBeep();
}

void BlockSigio(bool block) {
    sigset_t io;
    sigemptyset(&io);
    sigaddset(&io, SIGIO);
    pthread_sigmask(block ? SIG_BLOCK : SIG_UNBLOCK, &io, nullptr);
}

}  // namespace

TEST(KeyInterrupt, ThousandsOfInterruptsAmidPathsCommandsAndRegistersLoseNoKeyAndHangNothing) {
    SimBoard board;
    board.Open();
    ASSERT_GE(CSetParam::fd, 0);
    // The counters are globals, so a repeated run in the same process would otherwise start from
    // the last run's totals.
    gWritten = 0;
    gPublished = 0;
    struct sigaction sa {}, old {};
    sa.sa_handler = OnKeyIrq;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    // The handler goes in before the interrupt is armed, because the default action of SIGIO ends
    // the process.
    sigaction(SIGIO, &sa, &old);
    ASSERT_TRUE(FpgaPort::ArmKeyInterrupt(CSetParam::fd));

    std::atomic<bool> stop{false};
    std::atomic<long> work{0};
    std::vector<std::thread> workers;
    // The workers start while SIGIO is still unblocked here. A new thread inherits its creator's
    // signal mask, so blocking first would leave no thread to take the interrupt.
    workers.emplace_back([&] {
        while (!stop) {
            if (Root::Path(std::string("/home/root/Parm.dat")).empty()) ADD_FAILURE();
            Root::Path(QString("/media/sda1/update.kvs"));
            ++work;
        }
    });
    workers.emplace_back([&] {
        while (!stop) {
            CommandRunner::Run({"ifconfig", "eth0", "192.168.1.2"});
            ++work;
        }
    });
    workers.emplace_back([&] {
        for (unsigned i = 0; !stop; ++i) {
            CSetParam::FpgaWrite<unsigned char>(CH1, FpgaReg::WorkMode, (unsigned char)(i & 7));
            CSetParam::SetLED_reg(23, (unsigned char)i);
            ++work;
        }
    });
    // The kernel hands a process's signal to a thread that does not block
    // it: only the workers.
    BlockSigio(true);

    constexpr int kPresses = 2000;
    std::mt19937 random(7262);
    std::uniform_int_distribution<int> gapUs(0, 100);
    std::vector<uint8_t> pressed;
    for (int i = 0; i < kPresses; ++i) {
        // Codes run from 0 to 249 and start again, so two presses in a row differ and a repeated
        // or swapped key shows in the comparison.
        const uint8_t scan = uint8_t(i % 250);
        pressed.push_back(scan);
        ASSERT_TRUE(board.sim().PressKey(scan));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (gPublished.load(std::memory_order_acquire) < i + 1) {
            if (std::chrono::steady_clock::now() > deadline) {
                stop = true;
                for (auto& w : workers) w.detach();
                FAIL() << "key " << i << " never reached the ring: a handler hangs or lost it";
            }
            std::this_thread::yield();
        }
        std::this_thread::sleep_for(std::chrono::microseconds(gapUs(random)));
    }
    board.sim().ReleaseKey();
    stop = true;
    // A thread cannot end inside a handler, so the join also waits for the last click to be
    // written before the log is read.
    for (auto& w : workers) w.join();
    // The handler is still installed, so a SIGIO left pending goes to it and not to the old
    // action.
    BlockSigio(false);
    FpgaPort::DisarmKeyInterrupt();
    sigaction(SIGIO, &old, nullptr);

    ASSERT_EQ(gWritten.load(), kPresses);
    std::vector<uint8_t> ring;
    for (int i = 0; i < kPresses; ++i) ring.push_back(gRing[i].load());
    EXPECT_EQ(ring, pressed);
    EXPECT_GT(work.load(), 0);
    int clicks = 0;
    // The log also holds the workers' writes, so clicks are picked out by both chip and register.
    for (const SimFpga::Access& a : board.sim().Log())
        if (a.fpga == kPanelFpga && a.reg == FpgaReg::Beep) ++clicks;
    EXPECT_EQ(clicks + int(board.sim().ClicksLost()), kPresses);
    EXPECT_EQ(board.sim().ClicksLost(), 0u);
    EXPECT_EQ(board.sim().Peek(kPanelFpga, FpgaReg::Beep), 264u);
}
