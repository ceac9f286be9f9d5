/*
 * Feeds command lines to the register console and compares three results: the text it prints, the
 * FPGA accesses the simulated board logs and the signals it sends. Lines go either straight to
 * analysis or through the pipe, where GetUserTerminalInput takes one line and run loops until an
 * exit line or the end of the input. Output collects in one growing buffer, so a test that checks
 * several lines notes the length before each and compares only the tail.
 */
#include "platform/seams/Clock.h"
#include "platform/sim/SimFpga.h"
#include "shell/menus/CTerminal.h"
#include "testsupport/SimBoard.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The console with a pipe for its standard input and a memory stream for
// its output, on a simulated board.
class Console : public testing::Test {
protected:
    // The board is opened before the console is built, and the log is cleared last so that a test
    // sees only the accesses it causes itself.
    void SetUp() override {
        board.Open();
        ASSERT_EQ(::pipe(fds), 0);
        in = fdopen(fds[0], "r");
        out = open_memstream(&text, &size);
        terminal = std::make_unique<CTerminal>(in, out);
        QObject::connect(terminal.get(), &CTerminal::SendSignals, [this](int s) { signals_.push_back(s); });
        board.sim().ClearLog();
    }
    void TearDown() override {
        // The console goes first because it works on both streams. The text is freed only after
        // its stream is closed, since closing flushes and may still move the buffer.
        terminal.reset();
        if (writeEnd() >= 0) ::close(fds[1]);
        std::fclose(in);
        std::fclose(out);
        std::free(text);
    }
    int writeEnd() const { return fds[1]; }
    void Type(const std::string& s) { ASSERT_EQ(::write(fds[1], s.data(), s.size()), ssize_t(s.size())); }
    // With the only write end closed, the reader meets the end of the file after the bytes already
    // in the pipe. The -1 keeps TearDown from closing the descriptor a second time.
    void EndInput() {
        ::close(fds[1]);
        fds[1] = -1;
    }
    // A memory stream brings text and size up to date only on a flush or close, so reading them
    // without the flush could give a stale pointer or length.
    std::string Output() {
        std::fflush(out);
        return std::string(text, size);
    }
    std::vector<SimFpga::Access> Accesses() { return board.sim().Log(); }

    SimBoard board;
    int fds[2] = {-1, -1};
    FILE* in = nullptr;
    FILE* out = nullptr;
    char* text = nullptr;
    size_t size = 0;
    std::unique_ptr<CTerminal> terminal;
    std::vector<int> signals_;
};

}  // namespace

TEST_F(Console, EachLineGivesItsOutputAndItsRegisterAccess) {
    Clock::ScopedVirtual time;
    // Registers are read low byte first: this word comes out as 01,02,03,04 in the four-byte read
    // below.
    board.sim().Script(0, 0x215, {0x04030201});
    struct Case {
        const char* line;
        const char* output;
        std::vector<std::string> accesses;  // "W1:16=CDAB" or "R0:533/4"
    };
    // The state in an error tells how far the line was understood: 0 without the opening bracket,
    // 1 at the command, 2 at the channel, 3 at the address, 4 at the byte count, 5 at the value, 6
    // without the closing bracket. Numbers are hexadecimal, while the access strings give
    // registers in decimal, so 215 appears as 533. A written value goes out low byte first, ABCD
    // as CDAB.
    const Case cases[] = {
        {"[w,1,10,2,abcd]", "  0:\n    Executive [w,ch2,0x10,0xABCD]\n", {"W1:16=CDAB"}},
        {"[W, 0, 2-15, 1, 7F]", "  0:\n    Executive [w,ch1,0x215,0x7F]\n", {"W0:533=7F"}},
        {"[r,0,215,4]", "  0:\n    Executive [r,ch1,0x215,4]   read out : 01,02,03,04,\n", {"R0:533/4"}},
        {"[r,1,20,1][w,1,20,1,5]",
         "  0:\n    Executive [r,ch2,0x20,1]   read out : 00,\n  0:\n    Executive [w,ch2,0x20,0x05]\n",
         {"R1:32/1", "W1:32=05"}},
        {"[w,0,10,9,1]", "  0:\n    byteNum(9 > 8) out of range !", {}},
        {"[x,0,10,1]", "    error cmd,state = 1\n", {}},
        {"[rr,0,10,1]", "    error cmd,state = 1\n", {}},
        {"[r,\t0,10,1]", "    error cmd,state = 2\n", {}},
        {"[r,0,10,1 ]", "    error cmd,state = 4\n", {}},
        {"[r,0,215,4", "    error cmd,state = 6\n", {}},
        {"r,0,215,4]", "    error cmd,state = 0\n", {}},
        // Refused before the FPGA: reads of more than 8 bytes, other
        // channels, numbers longer than 64 bits.
        {"[r,0,215,9]", "  0:\n    byteNum(9 > 8) out of range !", {}},
        {"[r,2,215,4]", "    error cmd,state = 2\n", {}},
        {"[w,ff,10,1,1]", "    error cmd,state = 2\n", {}},
        {"[w,0,10,8,11223344556677889]", "    error cmd,state = 5\n", {}},
        {"[r,0,10000000000000010,1]", "    error cmd,state = 3\n", {}},
        {"", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        board.sim().ClearLog();
        const size_t from = Output().size();
        // analysis takes a pointer to a modifiable cursor, so each literal is copied, with its
        // terminating zero.
        std::vector<char> line(c.line, c.line + std::strlen(c.line) + 1);
        char* cursor = line.data();
        terminal->analysis(&cursor, 0);
        EXPECT_EQ(Output().substr(from), c.output);
        std::vector<std::string> seen;
        for (const SimFpga::Access& a : Accesses()) {
            char t[64];
            if (a.op == SimFpga::WriteOp) {
                std::string hex;
                for (uint8_t b : a.bytes) {
                    char h[3];
                    std::snprintf(h, sizeof h, "%02X", b);
                    hex += h;
                }
                std::snprintf(t, sizeof t, "W%d:%u=%s", a.fpga, a.reg, hex.c_str());
            } else {
                std::snprintf(t, sizeof t, "R%d:%u/%ld", a.fpga, a.reg, a.count);
            }
            seen.push_back(t);
        }
        EXPECT_EQ(seen, c.accesses);
    }
}

TEST_F(Console, StartsWithBothVersionReadsAndRunsUntilTheInputEnds) {
    Clock::ScopedVirtual time;
    Type("[w,1,10,2,abcd]\n");
    EndInput();
    terminal->run();
    const std::string o = Output();
    EXPECT_EQ(o.rfind("\nSoftware built on :\n                ", 0), 0u) << o;
    const std::string start = "  0:\n    Executive [r,ch1,0x215,4]   read out : 00,00,00,00,\n"
                              "  0:\n    Executive [r,ch2,0x215,4]   read out : 00,00,00,00,\n"
                              "\n\nplease input param:[w/r, ch, fpgaAddr(0x), byteNum, value/NULL] ...\n"
                              "  0:\n    Executive [w,ch2,0x10,0xABCD]\n";
    EXPECT_NE(o.find(start), std::string::npos) << o;
    EXPECT_EQ(signals_, (std::vector<int>{1})) << "the end of the input closes nothing";
}

TEST_F(Console, ALineBeginningWithEEndsTheProgram) {
    // Counts along with the console's own line number, which runs on across calls: the fourth line
    // is expected as "  3:".
    int n = 0;
    for (const char* line : {"e\n", "E\n", "exit\n", "  exit [r,0,1,1]\n"}) {
        SCOPED_TRACE(line);
        char expected[64];
        std::snprintf(expected, sizeof expected, "%3d:    Exit program!\n\n", n++);
        Clock::ScopedVirtual time;
        signals_.clear();
        const size_t from = Output().size();
        Type(line);
        EXPECT_EQ(terminal->GetUserTerminalInput(), -1);
        EXPECT_EQ(Output().substr(from), expected) << "lines are numbered on";
        EXPECT_EQ(signals_, (std::vector<int>{1}));
    }
    Clock::ScopedVirtual time;
    signals_.clear();
    Type("[r,0,1,1]\nexit\n[r,0,2,1]\n");
    terminal->run();
    // Each line read, the register read and the exit, sends a 1; run then adds the -1 that a
    // direct GetUserTerminalInput call does not send.
    EXPECT_EQ(signals_, (std::vector<int>{1, 1, -1}));
    EXPECT_EQ(Output().find("Executive [r,ch1,0x2,1]"), std::string::npos) << "nothing runs after the exit";
}

TEST_F(Console, AnEmptyLineTypedAfterAPauseShowsTheUsageAgain) {
    // Real time: the pause is what tells a typed line from a pasted one.
    std::thread typist([this] {
        // The main thread is already waiting in the read by then, so the newline arrives after a
        // real gap.
        std::this_thread::sleep_for(std::chrono::milliseconds(80));
        Type("\n");
    });
    EXPECT_EQ(terminal->GetUserTerminalInput(), 0);
    typist.join();
    EXPECT_EQ(Output(), "\n\nplease input param:[w/r, ch, fpgaAddr(0x), byteNum, value/NULL] ...\n");
    EXPECT_TRUE(signals_.empty());
}
