/*
 * Checks the key path from a simulated key press to the key words the key thread sends.
 * AppendOnekey and __KeyIRQ put scan codes into a static ring, and a CKeyQThread empties it and
 * emits SendKey. The KeyRing tests either look at the ring with no thread running or start a
 * thread of their own in real time, while KeyThread moves its thread with a virtual clock. The
 * ring pointers, the keyboard lock and HWinfo.Beep are global, so the set-up puts them into a
 * known state before a thread starts.
 */
#include "Param/menu/CHostWindow.h"
#include "Param/menu/KBD_KEY.h"
#include "core/record/HWinfo.h"
#include "platform/seams/Clock.h"
#include "platform/sim/FpgaControlSocket.h"
#include "platform/seams/FpgaReg.h"
#include "platform/sim/SimFpga.h"
#include "shell/keys/CKeyQThread.h"
#include "shell/keys/KeyMap.h"
#include "testsupport/SimBoard.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Entries = std::vector<std::pair<int, int>>;  // unread (scan, count), oldest first

// The key sits in the low 16 bits and the count above it: a count of 10 adds 10 << 16 = 0xA0000.
constexpr int Word(int key, int count = 1) { return key | count << 16; }

// Walks from the read pointer up to the write pointer, whose own slot is not counted. Equal
// pointers therefore mean an empty ring, and a ring of four shows at most three entries.
Entries Unread() {
    Entries out;
    // Loaded once, so that a key queued during the walk does not move the end of the loop.
    KEY_BUFF* w = CKeyQThread::pKeyWriteBuff.load();
    for (KEY_BUFF* e = CKeyQThread::pKeyReadBuff.load(); e != w; e = e->next)
        out.emplace_back(e->scan.load(), e->count.load());
    return out;
}

// Counts the writes to the beeper register since the log was last cleared. A click must carry 264
// in two bytes, low byte first: 264 = 0x108 gives 8, 1.
int Clicks() {
    int n = 0;
    for (const SimFpga::Access& a : SimBoard::sim().Log())
        if (a.op == SimFpga::WriteOp && a.fpga == kPanelFpga && a.reg == FpgaReg::Beep) {
            EXPECT_EQ(a.bytes, (std::vector<uint8_t>{264 & 0xFF, 264 >> 8}));
            ++n;
        }
    return n;
}

// Real-time wait for something another thread does.
bool WaitUntil(const std::function<bool()>& done, int ms = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The condition is tested before the deadline, so it gets at least one look even with a wait
    // of zero.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// A simulated board with the beeper on and an empty ring of four.
class KeyRing : public testing::Test {
protected:
    void SetUp() override {
        board.Open();
        HWinfo.Beep = 1;
        CHostWindow::SetKeyBoardLock(false);
        InitKeyMap();
        CKeyQThread::InitKeyBuff(4);
    }
    void TearDown() override { HWinfo.Beep = 0; }

    SimBoard board;
};

// The key thread on a virtual clock, its key words recorded.
class KeyThread : public KeyRing {
protected:
    void SetUp() override {
        KeyRing::SetUp();
        // The virtual clock must stand before the thread is made, or the thread's first sleep
        // would run on real time.
        time = std::make_unique<Clock::ScopedVirtual>();
        thread = std::make_unique<CKeyQThread>(nullptr);
        // Without a receiver object Qt calls the lambda directly in the thread that emits, so the
        // mutex has to guard words against the test's own thread.
        QObject::connect(thread.get(), &CKeyQThread::SendKey, [this](int key) {
            std::lock_guard<std::mutex> g(m);
            words.push_back(key);
        });
        // Time may move only once the thread sleeps on the clock. An earlier Advance could pass
        // before the thread had set its wake-up time.
        ASSERT_TRUE(time->clock().AwaitSleepers(1));
        Run(20);  // the key interrupt is armed, the LED directions are set
        ASSERT_TRUE(board.sim().KeyInterruptArmed());
    }
    void TearDown() override {
        // The thread goes first, because it still sleeps on the clock and writes to words and m.
        thread.reset();
        time.reset();
        KeyRing::TearDown();
    }
    // The clock counts in microseconds: Run(20) advances it by 20000.
    void Run(int ms) { time->clock().Advance(int64_t(ms) * 1000); }
    // Returns a copy taken under the lock. Idle codes are left out by default, since a test that
    // runs past half a second would otherwise find them between its keys.
    std::vector<int> Words(bool withIdle = false) {
        std::lock_guard<std::mutex> g(m);
        std::vector<int> out;
        for (int w : words)
            if (withIdle || w != KEY_IDLE) out.push_back(w);
        return out;
    }
    // A press through the key register and SIGIO, back once the handler has
    // queued it.
    void Press(uint8_t scan) {
        const Entries before = Unread();
        ASSERT_TRUE(board.sim().PressKey(scan));
        // Compares the entries and not their number: a merged knob step turns {up, 1} into {up, 2}
        // without adding an entry.
        ASSERT_TRUE(WaitUntil([&] { return Unread() != before; })) << "scan " << int(scan) << " not queued";
    }

    std::unique_ptr<Clock::ScopedVirtual> time;
    std::unique_ptr<CKeyQThread> thread;
    std::mutex m;
    std::vector<int> words;
};

}  // namespace

// Calls AppendOnekey directly with no thread to empty the ring, so what stays unread is exactly
// what was queued. A ring of four keeps one slot free, which is why the fourth fast key finds no
// room.
TEST_F(KeyRing, TheInterruptQueuesMergesOrDropsEachKey) {
    struct Case {
        const char* what;
        std::vector<uint8_t> scans;
        bool beep, locked;
        Entries unread;
        int clicks;
    };
    const uint8_t up = SimFpga::kKnobUp, down = SimFpga::kKnobDown;
    const Case cases[] = {
        {"the fourth fast key is lost without a click", {80, 96, 81, 82}, true, false, {{80, 1}, {96, 1}, {81, 1}}, 3},
        {"knob steps merge into the newest entry", {up, up, up, up, up, up, up, up, up, up}, true, false, {{up, 10}}, 10},
        {"Up then Down take two entries", {up, down}, true, false, {{up, 1}, {down, 1}}, 2},
        {"only the newest entry takes a step", {up, 80, up}, true, false, {{up, 1}, {80, 1}, {up, 1}}, 3},
        {"other keys never merge", {80, 80}, true, false, {{80, 1}, {80, 1}}, 2},
        {"a free scan code is dropped without a click", {7}, true, false, {}, 0},
        {"no click with the beeper off", {80, up, up}, false, false, {{80, 1}, {up, 2}}, 0},
        {"a locked keyboard drops everything", {80, up}, true, true, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CKeyQThread::InitKeyBuff(4);
        // The log also holds the clicks of the case before, which Clicks() would count again.
        board.sim().ClearLog();
        HWinfo.Beep = c.beep;
        CHostWindow::SetKeyBoardLock(c.locked);
        for (uint8_t scan : c.scans) AppendOnekey(scan);
        // The lock is global and would otherwise still hold in a later test.
        CHostWindow::SetKeyBoardLock(false);
        EXPECT_EQ(Unread(), c.unread);
        EXPECT_EQ(Clicks(), c.clicks);
    }
}

TEST_F(KeyRing, TheHandlerReadsTheKeyRegisterOnce) {
    board.sim().PressKey(80);  // not armed: only the register is set
    // Taken after the press, so that the difference covers the handler alone.
    const uint64_t reads = board.sim().KeyReads();
    __KeyIRQ(SIGIO);
    EXPECT_EQ(board.sim().KeyReads(), reads + 1);
    EXPECT_EQ(Unread(), (Entries{{80, 1}}));
    // Scan 7 has no key: the handler leaves the ring as it was, and the click count stays at the
    // one from scan 80.
    board.sim().PressKey(7);
    __KeyIRQ(SIGIO);
    EXPECT_EQ(Unread(), (Entries{{80, 1}}));
    EXPECT_EQ(Clicks(), 1);
}

TEST_F(KeyThread, NoKeyForHalfASecondSendsTheIdleCodeEachTime) {
    // With the 20 ms from SetUp the checks fall at about 420, 550 and 1050 ms: before the first
    // half second, after it, and after the second.
    Run(400);
    EXPECT_TRUE(Words(true).empty());
    Run(130);
    EXPECT_EQ(Words(true), (std::vector<int>{KEY_IDLE}));
    Run(500);
    EXPECT_EQ(Words(true), (std::vector<int>{KEY_IDLE, KEY_IDLE}));
}

TEST_F(KeyThread, KnobStepsInThePauseArriveAsOneCountedWord) {
    Press(SimFpga::kKnobUp);
    Run(10);
    EXPECT_EQ(Words(), (std::vector<int>{Word(KEY_KNOB_UP)}));
    // The thread now pauses 100 ms after the step.
    for (int i = 0; i < 10; ++i) Press(SimFpga::kKnobUp);
    // This brings the time to 100 ms after the first press. The thread took that step somewhat
    // later than the press, so its pause ends within the 20 ms that follow.
    Run(90);
    EXPECT_EQ(Words().size(), 1u) << "still in the pause";
    Run(20);
    EXPECT_EQ(Words(), (std::vector<int>{Word(KEY_KNOB_UP), Word(KEY_KNOB_UP, 10)}));
}

TEST_F(KeyThread, UpThenDownBeforeTheThreadReadsThemAreTwoWords) {
    Press(SimFpga::kKnobUp);
    Press(SimFpga::kKnobDown);
    // Long enough for the first step, the 100 ms pause after it and the second step.
    Run(130);
    EXPECT_EQ(Words(), (std::vector<int>{Word(KEY_KNOB_UP), Word(KEY_KNOB_DOWN)}));
}

TEST_F(KeyThread, AKeyWithoutLongPressGoesOutAtOnce) {
    Press(80);
    Run(10);
    // Checked before ReleaseKey, so the word cannot have waited for the release.
    EXPECT_EQ(Words(), (std::vector<int>{Word(KEY_SINE)}));
    board.sim().ReleaseKey();
}

TEST_F(KeyThread, LongPressKeysSendTheirCodeOrTheHeldCode) {
    struct Case {
        uint8_t scan;
        int holdMs;
        int word;
    };
    const Case cases[] = {
        {52, 600, Word(KEY_STORAGE_HELD)}, {52, 500, Word(KEY_STORAGE_HELD)}, {52, 300, Word(KEY_STORAGE)},
        {70, 600, Word(KEY_HELP_HELD)},    {70, 200, Word(KEY_HELP)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.scan) << " held " << c.holdMs << " ms");
        // Words pile up over the cases; this index marks where the present case begins.
        const size_t before = Words().size();
        // The hold is timed from when the thread takes the key: it must be
        // back asleep from the case before, so that the next 10 ms wake it.
        ASSERT_TRUE(time->clock().AwaitSleepers(1));
        Press(c.scan);
        Run(10);  // the thread takes the key and watches the register
        // An empty ring or a negative count on the oldest entry shows that the thread has taken
        // the key. Advancing earlier would use up hold time the thread has not begun to measure.
        ASSERT_TRUE(WaitUntil([] { return Unread().empty() || Unread().front().second < 0; }));
        // The limit itself counts as held, which the 500 ms case covers.
        const bool held = c.holdMs >= 500;
        Run(c.holdMs);
        // A key held that long goes out while still held; a shorter one on release.
        if (!held) board.sim().ReleaseKey();
        ASSERT_TRUE(WaitUntil([&] { return Words().size() > before; }));
        if (held) board.sim().ReleaseKey();
        // Gives a wrong second word time to appear; the comparison below accepts exactly one word
        // per press.
        Run(600);
        const std::vector<int> sent = Words();
        EXPECT_EQ(std::vector<int>(sent.begin() + long(before), sent.end()), (std::vector<int>{c.word}));
    }
}

TEST_F(KeyThread, TheControlSocketsKeyRaisesSigioOnceTheThreadHasArmedIt) {
    // With the thread gone and the interrupt disarmed, the socket's key command can set the
    // register but raises no signal, hence the "no-sigio" answer.
    thread.reset();
    FpgaPort::DisarmKeyInterrupt();
    EXPECT_EQ(FpgaControlSocket::Handle("key 80 0"), "ok no-sigio\n");
    time.reset();  // real time from here
    words.clear();
    CKeyQThread::InitKeyBuff(4);
    thread = std::make_unique<CKeyQThread>(nullptr);
    // The earlier connection ended with the old thread, so the recorder is connected again.
    QObject::connect(thread.get(), &CKeyQThread::SendKey, [this](int key) {
        std::lock_guard<std::mutex> g(m);
        words.push_back(key);
    });
    ASSERT_TRUE(WaitUntil([&] { return board.sim().KeyInterruptArmed(); }));
    EXPECT_EQ(FpgaControlSocket::Handle("key 80 0"), "ok sigio\n");
    ASSERT_TRUE(WaitUntil([&] { return !Words().empty(); }));
    EXPECT_EQ(Words(), (std::vector<int>{Word(KEY_SINE)}));
}

TEST_F(KeyRing, TheControlSocketsLongPressIsTimedFromTheThreadsFirstLook) {
    HWinfo.Beep = 0;
    // Declared before the thread, so that they are destroyed after it; its lambda uses both.
    std::mutex m;
    std::vector<int> sent;
    CKeyQThread thread(nullptr);
    QObject::connect(&thread, &CKeyQThread::SendKey, [&](int key) {
        std::lock_guard<std::mutex> g(m);
        if (key != KEY_IDLE) sent.push_back(key);
    });
    auto words = [&] {
        std::lock_guard<std::mutex> g(m);
        return sent;
    };
    ASSERT_TRUE(WaitUntil([&] { return board.sim().KeyInterruptArmed(); }));
    struct Case {
        const char* what;
        bool afterKnob;
        int holdMs;
        int word;
    };
    // Right after a knob step the thread pauses 100 ms before it looks again.
    const Case cases[] = {
        {"held 550 ms right after a knob step", true, 550, Word(KEY_STORAGE_HELD)},
        {"held 300 ms right after a knob step", true, 300, Word(KEY_STORAGE)},
        {"held 550 ms", false, 550, Word(KEY_STORAGE_HELD)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::lock_guard<std::mutex> g(m);
            sent.clear();
        }
        std::vector<int> expected;
        if (c.afterKnob) {
            ASSERT_EQ(FpgaControlSocket::Handle("knob up"), "ok sigio\n");
            // Once the knob's word is out the thread is in its pause, so the long press begins
            // inside it. Of 550 ms held, up to 100 pass unseen and 450 would be left, below the
            // 500 limit, yet the held code must come.
            ASSERT_TRUE(WaitUntil([&] { return !words().empty(); }));
            expected.push_back(Word(KEY_KNOB_UP));
        }
        EXPECT_EQ(FpgaControlSocket::Handle("long 52 " + std::to_string(c.holdMs)), "ok sigio\n");
        expected.push_back(c.word);
        EXPECT_TRUE(WaitUntil([&] { return words().size() >= expected.size(); }));
        EXPECT_EQ(words(), expected);
    }
}

// One thread adds steps while the key thread takes them, often on the same newest entry. The sum
// of the counts must match, however the steps were grouped into words.
TEST_F(KeyRing, KnobStepsFromAnotherThreadAreNeitherLostNorDoubled) {
    HWinfo.Beep = 0;
    std::mutex m;
    long counted = 0;
    CKeyQThread thread(nullptr);
    QObject::connect(&thread, &CKeyQThread::SendKey, [&](int key) {
        if ((key & 0xFF) != KEY_KNOB_UP) return;
        std::lock_guard<std::mutex> g(m);
        counted += key >> 16;
    });
    ASSERT_TRUE(WaitUntil([&] { return board.sim().KeyInterruptArmed(); }));
    constexpr int kSteps = 3000;
    std::thread knob([] {
        for (int i = 0; i < kSteps; ++i) {
            AppendOnekey(SimFpga::kKnobUp);
            // The sleeps add up to at least 0.22 s (429 of 400 and 2571 of 20 microseconds), so
            // the steps are spread over more than one 100 ms pause of the key thread.
            std::this_thread::sleep_for(std::chrono::microseconds(i % 7 == 0 ? 400 : 20));
        }
    });
    knob.join();
    EXPECT_TRUE(WaitUntil([&] {
        std::lock_guard<std::mutex> g(m);
        // Uses >= so that a doubled step ends the wait too and then fails the exact check.
        return counted >= kSteps;
    }, 10000));
    // Longer than the thread's 100 ms pause, so that a surplus step still arrives before the final
    // count.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    std::lock_guard<std::mutex> g(m);
    EXPECT_EQ(counted, kSteps);
}
