/*
 * Drives the simulated FPGAs from two sides and checks what they hold afterwards. Port sends
 * register and block records through FpgaPort, while the control socket takes text lines, handed
 * straight to Handle or sent over a Unix socket by Ask and by the fpga-ctl tool. Both sides work
 * on the same simulated board, so what one writes the other can read back. Where CSetParam::fd is
 * used, SimBoard's Open has to come first. The key tests add a SIGIO handler that reads the key
 * register when the signal arrives.
 */
#include "platform/seams/Clock.h"
#include "platform/sim/FpgaControlSocket.h"
#include "platform/seams/FpgaPort.h"
#include "platform/seams/FpgaReg.h"
#include "platform/sim/SimFpga.h"
#include "platform/seams/Root.h"
#include "testsupport/SimBoard.h"

#include <QFile>
#include <QProcess>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Register and block accesses straight through the port, as CSetParam makes them.
struct Port {
    int fd;
    FpgaRecord Cmd(int fpga, unsigned reg, unsigned kind, unsigned addrReg, uint8_t flag, uint8_t notFlag) {
        FpgaRecord r{};
        r.sync = kFpgaSync;
        r.fpga = uint8_t(fpga);
        r.kind = uint8_t(kind);
        r.reg = uint16_t(reg);
        r.addrReg = uint16_t(addrReg);
        r.flag = flag;
        r.notFlag = notFlag;
        return r;
    }
    // The count n is in bytes, taken from the low end of value as a little-endian host stores it,
    // and must not exceed 8. Writing 0x41CB2E0F with n = 6 sends 0f 2e cb 41 00 00.
    void Write(int fpga, unsigned reg, uint64_t value, int n) {
        FpgaPort::Current().Write(fd, Cmd(fpga, reg, FpgaKind::Register, 0, 0, 1), &value, n);
    }
    uint64_t Read(int fpga, unsigned reg, int n) {
        // Starts at 0 because a read of fewer than 8 bytes fills just the low ones.
        uint64_t value = 0;
        FpgaPort::Current().Read(fd, Cmd(fpga, reg, FpgaKind::Register, 0, 0, 1), &value, n);
        return value;
    }
    // flag -1 continues where the previous block ended, 0 starts at 0.
    void Block(int fpga, unsigned reg, const std::vector<uint16_t>& words, int flag) {
        // Only notFlag tells the two apart: flag stays 0 in both cases, and notFlag is 0 to
        // continue and 1 to start at address 0.
        const uint8_t f = 0, nf = flag < 0 ? 0 : 1;
        // For a block the address register is the data register plus 2, such as 96 for 94, and the
        // count is in words, not bytes.
        FpgaPort::Current().Write(fd, Cmd(fpga, reg, FpgaKind::Block, reg + 2, f, nf), words.data(),
                                  int(words.size()));
    }
};

// A client of the control socket: sends one line, returns the reply up to
// and including its status line.
std::string Ask(const std::string& line) {
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = Root::Path(FpgaControlSocket::kPath);
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(s);
        return "connect failed";
    }
    const std::string out = line + "\n";
    ::send(s, out.data(), out.size(), MSG_NOSIGNAL);
    std::string reply, last;
    char c;
    while (true) {
        const ssize_t r = ::recv(s, &c, 1, 0);
        // A signal may land while this waits, and an interrupted receive is not the end of the
        // reply.
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        reply += c;
        if (c != '\n') {
            last += c;
            continue;
        }
        // The variable last holds the current line alone. In a block dump the rows of words match
        // none of these forms and are dropped, until a line such as "ok 17" ends the reply.
        if (last == "ok" || last.rfind("ok ", 0) == 0 || last.rfind("err", 0) == 0) break;
        last.clear();
    }
    ::close(s);
    return reply;
}

}  // namespace

TEST(SimFpga, NodesOpenOnlyWhileTheirStandInsExist) {
    SimBoard board(false);
    FpgaPort& port = FpgaPort::Current();
    EXPECT_EQ(&port, static_cast<FpgaPort*>(&SimFpga::Instance()));
    EXPECT_EQ(port.Open(), -1);
    EXPECT_EQ(port.OpenConfig(), -1);
    board.root.write(FpgaPort::kNode, {});
    board.root.write(FpgaPort::kConfigNode, {});
    const int fd = port.Open();
    const int cfd = port.OpenConfig();
    EXPECT_GE(fd, 0);
    EXPECT_GE(cfd, 0);
    port.CloseConfig(cfd);
    ::close(fd);
}

TEST(SimFpga, BlocksLandPerDataRegisterAndBank) {
    SimBoard board;
    board.Open();
    Port port{CSetParam::fd};
    SimFpga& sim = board.sim();
    port.Block(1, 134, {1, 2, 3}, 0);  // bank select 0
    // WaveOutEn chooses the bank for the blocks that follow: 1 sends {7, 8} to bank 1, and 0 goes
    // back to bank 0.
    port.Write(1, FpgaReg::WaveOutEn, 1, 1);
    port.Block(1, 134, {7, 8}, 0);
    port.Write(1, FpgaReg::WaveOutEn, 0, 1);
    port.Block(1, 134, {4}, 0);  // rewrites from address 0, the rest stays
    EXPECT_EQ(sim.Block(1, 134, 0), (std::vector<uint16_t>{4, 2, 3}));
    EXPECT_EQ(sim.Block(1, 134, 1), (std::vector<uint16_t>{7, 8}));
    EXPECT_TRUE(sim.Block(0, 134, 0).empty());

    // Arbitrary-wave chunks follow each other; a new upload starts at 0.
    port.Write(0, FpgaReg::WaveOutEn, 1, 1);
    port.Write(0, FpgaReg::ArbUploadEnable, 1, 1);
    port.Block(0, 108, {10, 11}, -1);
    port.Block(0, 108, {12}, -1);
    EXPECT_EQ(sim.Block(0, 108, 1), (std::vector<uint16_t>{10, 11, 12}));
    // Going from 0 to 1 is what starts a new upload: it sets the write position back to 0 but
    // erases nothing.
    port.Write(0, FpgaReg::ArbUploadEnable, 0, 1);
    port.Write(0, FpgaReg::ArbUploadEnable, 1, 1);
    port.Block(0, 108, {20}, -1);
    // The word 20 replaced 10, and 11 and 12 remain from the upload before. The position is now 1,
    // so the next three words fill places 1 to 3.
    EXPECT_EQ(sim.Block(0, 108, 1), (std::vector<uint16_t>{20, 11, 12}));
    // A chunk that runs past the words held: the first ones overwrite, the rest grow the memory.
    port.Block(0, 108, {21, 22, 23}, -1);
    EXPECT_EQ(sim.Block(0, 108, 1), (std::vector<uint16_t>{20, 21, 22, 23}));

    // A long upload in many chunks keeps every word where it belongs.
    port.Write(0, FpgaReg::ArbUploadEnable, 0, 1);
    port.Write(0, FpgaReg::ArbUploadEnable, 1, 1);
    std::vector<uint16_t> all;
    for (int k = 0; k < 300; ++k) {
        std::vector<uint16_t> chunk(97);
        // Each word equals its own index. 300 chunks of 97 make 29100 words, which fits in 16
        // bits, so no value repeats and a misplaced word shows.
        for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = uint16_t(all.size() + i);
        port.Block(0, 108, chunk, -1);
        all.insert(all.end(), chunk.begin(), chunk.end());
    }
    EXPECT_EQ(sim.Block(0, 108, 1), all);
}

TEST(SimFpga, OffsetDacHoldsWhatItsFramesSet) {
    SimBoard board;
    board.Open();
    Port port{CSetParam::fd};
    SimFpga& sim = board.sim();
    // The word register only holds the 24-bit frame; writing 1 to the strobe carries it out.
    auto frame = [&](int fpga, uint32_t word) {
        port.Write(fpga, FpgaReg::Ad5627Word, word, 3);
        port.Write(fpga, FpgaReg::Ad5627Strobe, 1, 1);
    };
    // The shift binds tighter than the or. The 12-bit level sits in bits 4 to 15 and the lowest
    // bit of the top byte picks the channel, so 1881 (0x759) for channel 1 makes the frame
    // 0x197590.
    port.Write(0, FpgaReg::Ad5627Word, 0x190000 | 1881 << 4, 3);
    EXPECT_EQ(sim.Ad5627(0, SimFpga::OffsetDac, 1), -1) << "nothing before the strobe";
    port.Write(0, FpgaReg::Ad5627Strobe, 1, 1);
    frame(0, 0x180000 | 1890 << 4);
    EXPECT_EQ(sim.Ad5627(0, SimFpga::OffsetDac, 0), 1890);
    EXPECT_EQ(sim.Ad5627(0, SimFpga::OffsetDac, 1), 1881);

    port.Write(0, FpgaReg::DacMode, 1, 1);  // the counter's level DACs
    frame(0, 0x180000 | 4095 << 4);
    port.Write(0, FpgaReg::DacMode, 0, 1);
    EXPECT_EQ(sim.Ad5627(0, SimFpga::CounterDac, 0), 4095);
    // The same frame layout went to the counter's DACs while DacMode was 1, so the offset level
    // from before must still stand.
    EXPECT_EQ(sim.Ad5627(0, SimFpga::OffsetDac, 0), 1890);

    frame(1, 0x000000 | 100 << 4);  // input register only
    // The answer -1 means that no output level has been set yet: a value waiting in the input
    // register does not count.
    EXPECT_EQ(sim.Ad5627(1, SimFpga::OffsetDac, 0), -1);
    frame(1, 0x0F0000);  // update both from their input registers
    EXPECT_EQ(sim.Ad5627(1, SimFpga::OffsetDac, 0), 100);
    frame(1, 0x1F0000 | 7 << 4);  // write and update both
    EXPECT_EQ(sim.Ad5627(1, SimFpga::OffsetDac, 0), 7);
    EXPECT_EQ(sim.Ad5627(1, SimFpga::OffsetDac, 1), 7);
}

TEST(SimFpga, ClockAndLedWordsTakeEffectOnTheirStrobes) {
    SimBoard board;
    board.Open();
    Port port{CSetParam::fd};
    SimFpga& sim = board.sim();
    // The middle byte is the chip register and the low byte its value, so 0x10015C puts 0x5C in
    // register 0x01.
    port.Write(1, FpgaReg::LmkWord, 0x10015C, 3);
    // Writing 0 to the strobe takes nothing over; the word waits for a 1.
    port.Write(1, FpgaReg::LmkStrobe, 0, 1);
    EXPECT_EQ(sim.Lmk(1, 0x01), -1);
    port.Write(1, FpgaReg::LmkStrobe, 1, 1);
    EXPECT_EQ(sim.Lmk(1, 0x01), 0x5C);
    EXPECT_EQ(sim.Lmk(0, 0x01), -1);
    EXPECT_EQ(sim.LmkWords(), (std::vector<uint32_t>{0x10015C}));

    port.Write(1, FpgaReg::LedValue, 0x3C, 1);
    // Value and register number are written separately, and neither reaches the LED state before
    // the strobe.
    port.Write(1, FpgaReg::LedReg, 24, 1);
    EXPECT_EQ(sim.Led(24), -1);
    port.Write(1, FpgaReg::LedStrobe, 1, 1);
    EXPECT_EQ(sim.Led(24), 0x3C);
    // The chips sit behind FPGA 1 only.
    port.Write(0, FpgaReg::LedReg, 25, 1);
    port.Write(0, FpgaReg::LedStrobe, 1, 1);
    EXPECT_EQ(sim.Led(25), -1);
}

TEST(SimFpga, ScriptedReadsAnswerInTurn) {
    SimBoard board;
    board.Open();
    Port port{CSetParam::fd};
    SimFpga& sim = board.sim();
    port.Write(0, 537, 0x11, 1);
    // The script lies over the 0x11 written above without erasing it. Reads use up the values in
    // turn and the last one repeats, while Peek shows the next value without using it up.
    sim.Script(0, 537, {0xA5, 0x69});
    EXPECT_EQ(sim.Peek(0, 537), 0xA5u);
    EXPECT_EQ(port.Read(0, 537, 1), 0xA5u);
    EXPECT_EQ(port.Read(0, 537, 1), 0x69u);
    EXPECT_EQ(port.Read(0, 537, 1), 0x69u);
    sim.Unscript(0, 537);
    EXPECT_EQ(port.Read(0, 537, 1), 0x11u);
    sim.Script(1, 517, {0xFFFFFFF0});
    EXPECT_EQ(port.Read(1, 517, 2), 0xFFF0u) << "only the bytes asked for";
    const SimFpga::Access last = sim.Log().back();
    // After the sequence number and time come the direction, FPGA, register, address register,
    // kind, flag, notFlag and count, then the bytes with the lowest first, so 0xFFF0 ends as "f0
    // ff".
    EXPECT_EQ(SimFpga::Format(last), std::to_string(last.seq) + " " + std::to_string(last.timeUs) +
                                         " R 1 517 0 0 0 1 2 f0 ff");
}

TEST(FpgaControlSocket, LineProtocol) {
    SimBoard board;
    // Virtual time stands still during the writes, so the log lines below can expect a time of
    // exactly 0.
    Clock::ScopedVirtual clock;
    board.Open();
    Port port{CSetParam::fd};
    // 17 words, one more than a row of the dump holds, so the reply has to wrap.
    port.Block(0, 94, {0xFFFF, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 0);
    port.Write(1, 2, 0x41CB2E0F, 6);
    // The lines run in order on one board, and later replies depend on earlier commands such as
    // script, unscript and log clear. A read without a count takes one byte, so 0x41CB2E0F reads
    // as 0xf. After the bank, block takes a first word and a number of words. The log shows the
    // two writes alone, so the reads made through this protocol leave no entry.
    const struct {
        const char* line;
        const char* reply;
    } cases[] = {
        {"read 1 2 6", "ok 0x41cb2e0f\n"},
        {"read 1 2", "ok 0xf\n"},
        {"read 1 705", "ok 0xff\n"},
        {"script 0 538 0x85 0x86", "ok\n"},
        {"read 0 538", "ok 0x85\n"},
        {"unscript 0 538", "ok\n"},
        {"read 0 538", "ok 0x0\n"},
        {"block 0 94 0", "ffff 0001 0002 0003 0004 0005 0006 0007 0008 0009 000a 000b 000c 000d 000e 000f\n"
                         "0010\nok 17\n"},
        {"block 0 94 0 15", "000f 0010\nok 2\n"},
        {"block 0 94 0 17", "ok 0\n"},
        {"digest 0 94 0 1 2", "ok 2 7b11c1133330cd161071bf23a0c9b6ce5320a8f3a0f83620035a72be46df4104\n"},
        {"digest 0 94 1", "ok 0 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855\n"},
        {"digest 0 94", "err missing bank\n"},
        {"block 0 94 0 0 3", "ffff 0001 0002\nok 3\n"},
        {"block 0 94 1", "ok 0\n"},
        {"log", "1 0 W 0 94 96 2 0 1 17 -\n2 0 W 1 2 0 0 0 1 6 0f 2e cb 41 00 00\nok 2\n"},
        {"log clear", "ok\n"},
        {"log", "ok 0\n"},
        {"read 2 1", "err bad fpga '2'\n"},
        {"read 0 65536", "err bad register '65536'\n"},
        {"read 0 1 9", "err bad byte count '9'\n"},
        {"read 0 -1", "err bad register '-1'\n"},
        {"read 0 0x", "err bad register '0x'\n"},
        {"read 0", "err missing register\n"},
        {"key 256", "err bad scan code '256'\n"},
        {"knob left", "err knob needs up or down\n"},
        {"script 0 1", "err missing value\n"},
        {"log all", "err log takes only 'clear'\n"},
        {"read 0 1 1 1", "err too many arguments\n"},
        {"", "err empty command\n"},
        {"reboot", "err unknown command 'reboot'\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(FpgaControlSocket::Handle(c.line), c.reply) << c.line;
}

namespace {
std::atomic<int> gSigios{0};
// Holds -1 until the handler has run, which no scan code can equal.
std::atomic<int> gKeySeen{-1};

void OnSigio(int) {
    ++gSigios;
    uint64_t scan = 0;
    FpgaRecord r{};
    r.sync = kFpgaSync;
    r.fpga = kPanelFpga;
    r.reg = FpgaReg::Key;
    r.notFlag = 1;
    // Without a key port the read is skipped and scan stays 0, so gKeySeen then becomes 0 instead
    // of -1.
    if (FpgaPort* port = FpgaPort::KeyPort()) port->Read(FpgaPort::KeyFd(), r, &scan, 1);
    gKeySeen = int(scan);
}

struct SigioHandler {
    struct sigaction old {};
    SigioHandler() {
        struct sigaction sa {};
        sa.sa_handler = OnSigio;
        sigemptyset(&sa.sa_mask);
        // Lets many system calls that the signal interrupts carry on instead of failing with
        // EINTR.
        sa.sa_flags = SA_RESTART;
        sigaction(SIGIO, &sa, &old);
        gSigios = 0;
        gKeySeen = -1;
    }
    ~SigioHandler() { sigaction(SIGIO, &old, nullptr); }
};

// What the key set-up does on the FPGA descriptor.
void ArmKeyInterrupt(int fd) { ASSERT_TRUE(FpgaPort::ArmKeyInterrupt(fd)); }
}  // namespace

TEST(FpgaControlSocket, InjectedKeySetsTheKeyRegisterAndRaisesSigio) {
    SimBoard board;
    board.Open();
    // Has to be in place before a key is injected with the interrupt armed: the default action of
    // SIGIO ends the process.
    SigioHandler handler;
    FpgaControlSocket control;
    ASSERT_TRUE(control.Start());

    EXPECT_EQ(Ask("key 80 20"), "ok no-sigio\n") << "no interrupt before it is armed";
    EXPECT_EQ(gSigios.load(), 0);

    ArmKeyInterrupt(CSetParam::fd);
    EXPECT_EQ(Ask("key 80 20"), "ok sigio\n");
    // Checked as soon as the reply is in, so the signal has to be handled before the command
    // answers.
    EXPECT_EQ(gSigios.load(), 1);
    EXPECT_EQ(gKeySeen.load(), 80);
    EXPECT_EQ(board.sim().Peek(kPanelFpga, FpgaReg::Key), SimFpga::kNoKey) << "released after the hold";

    EXPECT_EQ(Ask("knob down 3"), "ok sigio\n");
    // One from the key plus three knob steps. Pending SIGIOs merge into one, so each step has to
    // be handled before the next is raised.
    EXPECT_EQ(gSigios.load(), 4);
    EXPECT_EQ(gKeySeen.load(), SimFpga::kKnobDown);

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Ask("long 52 300"), "ok sigio\n");
    // Measured on the real clock: no virtual one is installed here, so the hold takes its full 300
    // ms.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    EXPECT_EQ(gKeySeen.load(), 52);
    EXPECT_TRUE(board.sim().Log().empty()) << "key register reads are counted, not logged";
    // One read for the key, three for the knob and one for the long press. The first key came
    // before arming and raised no signal, and Peek does not count.
    EXPECT_EQ(board.sim().KeyReads(), 5u);
    control.Stop();
    EXPECT_FALSE(board.root.exists(FpgaControlSocket::kPath));
}

TEST(FpgaControlSocket, ToolsClientSpeaksTheProtocol) {
    if (!QFile::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
    // qemu-user refuses the pidfd clone that QProcess starts children with.
    if (qEnvironmentVariableIsSet("WAVEGEN_EMULATED")) GTEST_SKIP() << "QProcess cannot start a child under qemu-user";
    SimBoard board;
    FpgaControlSocket control;
    ASSERT_TRUE(control.Start());
    board.sim().Script(0, 704, {255});
    // Runs the tool and gives its exit code with both output streams joined, so it does not matter
    // which of them carries an error line.
    auto run = [](const QStringList& args, const QByteArray& input = {}) {
        QProcess p;
        p.start(WAVEGEN_SOURCE_DIR "/tools/fpga-ctl", args);
        p.write(input);
        // Ends the tool's input. Without it, a run that takes its commands from standard input
        // would keep waiting for more lines.
        p.closeWriteChannel();
        p.waitForFinished(10000);
        return std::make_pair(p.exitCode(), p.readAllStandardOutput() + p.readAllStandardError());
    };
    EXPECT_EQ(run({"read", "0", "704"}), std::make_pair(0, QByteArray("ok 0xff\n")));
    EXPECT_EQ(run({}, "script 1 537 0xa5\nread 1 537\n"), std::make_pair(0, QByteArray("ok\nok 0xa5\n")));
    // An "err" reply makes the tool exit with 1, so scripts can tell it from an "ok".
    EXPECT_EQ(run({"read", "3", "1"}), std::make_pair(1, QByteArray("err bad fpga '3'\n")));
}
