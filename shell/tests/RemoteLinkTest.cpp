// The main window behind its PC links: frames over the LAN and the USB
// device node reach the parameter slots, the key lock and the panel lock.
#include "core/state/CSysParam.h"
#include "core/record/ChRecord.h"
#include "platform/seams/FpgaReg.h"
#include "platform/sim/SimFpga.h"
#include "remote/pclink/CNetServer.h"
#include "remote/scpi/commands/ScpiContext.h"
#include "functions/digital/CDigital.h"
#include "remote/scpi/worker/ScpiMessages.h"
#include "remote/scpi/worker/scpi_thread.h"
#include "shell/keys/KeyMap.h"
#include "shell/window/WindowCommHost.h"
#include "shell/tests/ScpiWindowFixture.h"
#include "shell/tests/WindowFixture.h"
#include "testsupport/DdfImage.h"
#include "testsupport/PcLinkPeer.h"
#include "testsupport/UsbtmcPeer.h"

#include "vxi11/vxi11.h"

#include <QDir>
#include <QFile>
#include <QTcpSocket>

#include <cstring>
#include <thread>

namespace {

// Gives the value's eight bytes as they lie in memory; DoubleAt takes them back the same way, so
// neither side converts byte order.
QByteArray Double(double v) { return QByteArray(reinterpret_cast<const char*>(&v), 8); }

// Copies with memcpy because the value may start at an unaligned offset such as 10. An answer too
// short to hold it gives 0.
double DoubleAt(const QByteArray& answer, int at) {
    double v = 0;
    if (answer.size() >= at + 8) std::memcpy(&v, answer.constData() + at, 8);
    return v;
}

// The data is the key's four bytes in memory order, then the text without its closing zero.
QByteArray KeyFrame(int key, const char* text, int size = 64) {
    QByteArray data(reinterpret_cast<const char*>(&key), 4);
    data += QByteArray(text);
    return PcLinkFrame(CMD_KEY, 0, 0, data, size);
}

// A write of one of the registers on that FPGA (-1: either).
bool WrittenIn(SimBoard& board, std::initializer_list<unsigned> regs, int fpga = 0) {
    // One match is enough, so a list of registers means any of them. Tests clear the log just
    // before the command they check, or writes from the start-up could match.
    for (const SimFpga::Access& a : board.sim().Log())
        for (unsigned r : regs)
            if (a.op == SimFpga::WriteOp && (fpga < 0 || a.fpga == fpga) && a.reg == r) return true;
    return false;
}
bool FrequencyWrittenIn(SimBoard& board) { return WrittenIn(board, {FpgaReg::Fre}); }


// SetUp waits for this same key, so the timed lock test finds it mapped.
constexpr int kLockKey = 71;
bool KeyMapped(int key) {
    for (const KEY_MAP& e : KeyMap)
        if (e.key.load() == key) return true;
    return false;
}

class RemoteLinkTest : public WindowTest {
protected:
    // A failed ASSERT here keeps the test body from running, so the tests may use pNetServer and
    // its port without checking them again.
    void SetUp() override {
        WindowTest::SetUp();
        Start();
        ASSERT_NE(ui->pNetServer, nullptr);
        ASSERT_NE(ui->pNetServer->Port(), 0);
        // The key thread fills the key map as it starts: a key frame that
        // comes sooner finds no key to lock.
        QElapsedTimer t;
        // Polls in real time for up to 30 s and handles the window's events meanwhile. The check
        // after the loop turns a timeout into a failure.
        t.start();
        while (!KeyMapped(kLockKey) && t.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ASSERT_TRUE(KeyMapped(kLockKey));
    }
    void TearDown() override {
        // The locks are set through free functions, not through the window, so they are released
        // here before the next test starts with its own window.
        SetKeyLocalTimer(KEY_LOCK_NONE);
        SetRealKeyLock(255, false);
        WindowTest::TearDown();
    }
    // One frame over TCP and its 64-byte answer.
    QByteArray Lan(const QByteArray& frame) {
        // Each frame gets a connection of its own, which closes when the socket leaves scope.
        QTcpSocket pc;
        pc.connectToHost(QHostAddress::LocalHost, ui->pNetServer->Port());
        EXPECT_TRUE(pc.waitForConnected(3000));
        pc.write(frame);
        QElapsedTimer t;
        // Pumps events instead of blocking, so that the window's thread stays able to work while
        // the answer is due. After 15 s the read returns whatever has come, perhaps nothing; a
        // caller that needs a full answer checks its size.
        t.start();
        while (pc.bytesAvailable() < 64 && t.elapsed() < 15000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return pc.read(64);
    }
};

TEST_F(RemoteLinkTest, LanParameterWriteReachesTheFpgaAndReadsBack) {
    board.sim().ClearLog();
    // The second argument picks the channel: 0 is CH1 here, and 1 reaches CH2 in the USB test.
    // Code 0x8009 is the frequency.
    const QByteArray answer = Lan(PcLinkFrame(CMD_WRITE, 0, 0x8009, Double(2000)));
    ASSERT_EQ(answer.size(), 64);
    EXPECT_EQ(PcLinkState(answer), 0);
    EXPECT_EQ(ChRecord(CH1).Frequency, 2000);
    EXPECT_TRUE(FrequencyWrittenIn(board)) << "the refresh key programs the new tuning word";
    // The chunk's panel lock is released after it.
    EXPECT_EQ(ui->LockType.load(), LOCK_NONE);

    EXPECT_EQ(PcLinkState(Lan(PcLinkFrame(CMD_WRITE, 0, 0x8001, Double(1)))), 0);
    const QByteArray read = Lan(PcLinkFrame(CMD_READ, 0, 0x8001));
    EXPECT_EQ(PcLinkState(read), 0);
    // The value starts at byte 10 of a read answer. The 1 written through 0x8001 comes back there
    // and also shows as the channel's state.
    EXPECT_DOUBLE_EQ(DoubleAt(read, 10), 1);
    EXPECT_TRUE(CSysParam::ChState(CH1));
}

TEST_F(RemoteLinkTest, AnUploadedPatternGoesToTheDigitalPanelsLoader) {
    // Goes through the host's Face() directly, with no link frame in between.
    WindowCommHost host(*ui);
    EXPECT_TRUE(host.Face().LoadDigitalPattern(Ddf(40), "p.ddf"));
    QByteArray bad = Ddf(40);
    // Flipping one bit keeps the length as it was, so only the content no longer fits its CRC.
    bad[70] = char(bad[70] ^ 1);
    EXPECT_FALSE(host.Face().LoadDigitalPattern(bad, "q.ddf")) << "a pattern whose CRC is wrong";
}

// The BPSK Data Source offers PN7, PN9, PN15 and PN21 at its positions 0-3;
// the field holds their places in the one eight-code list.
TEST_F(RemoteLinkTest, PskDataSourcePositionsAreThoseOfTheFourCodesOffered) {
    // Position 2 is stored as place 3 and reads back as 15, for PN15. Order matters: position 4 is
    // refused with -98 and must leave what the case before it stored, place 0, which reads 7.
    const struct {
        double position;
        int state, field, read;
    } cases[] = {{2, 0, 3, 15}, {3, 0, 5, 21}, {0, 0, 0, 7}, {4, -98, 0, 7}};
    for (const auto& c : cases) {
        EXPECT_EQ(PcLinkState(Lan(PcLinkFrame(CMD_WRITE, 0, 0x8109, Double(c.position)))), c.state) << c.position;
        EXPECT_EQ(ChRecord(CH1).PnCode, c.field) << c.position;
        // A missing answer would read as 0, which no case expects, so it fails here too.
        EXPECT_EQ(DoubleAt(Lan(PcLinkFrame(CMD_READ, 0, 0x8109)), 10), c.read) << c.position;
    }
}

TEST_F(RemoteLinkTest, ARefusedCodeChangesNothing) {
    const double before = ChRecord(CH1).Frequency;
    const QByteArray answer = Lan(PcLinkFrame(CMD_WRITE, 0, 0x8008, Double(12)));
    // Only a non-zero state is asked for, not a certain code. The frequency is compared with its
    // earlier value, so the test does not depend on the start-up setting.
    EXPECT_NE(PcLinkState(answer), 0);
    EXPECT_EQ(ChRecord(CH1).Frequency, before);
}

TEST_F(RemoteLinkTest, TimedKeyLockRunsOnTheProgramClock) {
    // The program clock started after the start-up's waits: a deadline from
    // another clock would lie far from it.
    const QByteArray answer = Lan(KeyFrame(kLockKey, "timer lock"));
    EXPECT_EQ(PcLinkState(answer), 0);
    // The difference is taken in signed 64 bits, so a deadline already passed comes out negative
    // and fails the lower bound. The lock runs 5000 ticks and fewer than 1000 may pass before this
    // line: 4700 left passes, 3900 does not.
    const int64_t left = int64_t(KeyLocalTimer.load()) - int64_t(clock_tick());
    EXPECT_GT(left, 4000);
    EXPECT_LE(left, 5000);
    EXPECT_TRUE(IsKeyTimeLock());
}

TEST_F(RemoteLinkTest, UsbFrameReachesTheSameSlotsFromTheReaderThread) {
    ASSERT_NE(ui->pUSBComm, nullptr);
    UsbPc pc(board.root.file(GadgetDrivers::kPcLinkNode));
    ASSERT_TRUE(pc.ok());
    // Frames on the USB node are 512 bytes both ways, against 64 over the LAN. Channel 1 is CH2,
    // which the write also brings on top.
    pc.Send(PcLinkFrame(CMD_WRITE, 1, 0x8009, Double(3000), 512));
    const QByteArray answer = pc.Receive(15000);
    ASSERT_EQ(answer.size(), 512);
    EXPECT_EQ(PcLinkState(answer), 0);
    EXPECT_EQ(ChRecord(CH2).Frequency, 3000);
    EXPECT_EQ(HWinfo.TopCh, CH2);
}

TEST_F(RemoteLinkTest, ThePortSwitchStopsTheUsbLinkAndMakesItAgain) {
    ASSERT_NE(ui->pUSBComm, nullptr);
    // Empties the command log, so the rmmod found below comes from this switch and not from the
    // start-up.
    board.root.write(CommandRunner::kLogPath, {});
    // Mode 1 gives the port to SCPI and 0 to the PC link. The record alone changes nothing yet;
    // TickThroughPortBox lets the window act on it.
    HWinfo.UsbMode = 1;
    TickThroughPortBox();
    EXPECT_EQ(ui->pUSBComm, nullptr);
    EXPECT_NE(ui->pScpiThread, nullptr);
    EXPECT_TRUE(Commands().contains("rmmod -f hostlink")) << Commands().join("\n").toStdString();

    HWinfo.UsbMode = 0;
    TickThroughPortBox();
    ASSERT_NE(ui->pUSBComm, nullptr);
    EXPECT_EQ(ui->pScpiThread, nullptr);
    UsbPc pc(board.root.file(GadgetDrivers::kPcLinkNode));
    ASSERT_TRUE(pc.ok());
    // Any answer of full size will do: it shows that the new link's reader serves the node again.
    pc.Send(PcLinkFrame(CMD_READ, 0, 0x8009, {}, 512));
    EXPECT_EQ(pc.Receive(15000).size(), 512);
}

TEST_F(ScpiWindowTest, ChannelCommandsReachTheGroupAndTheFpga) {
    board.sim().ClearLog();
    // A command without a query must answer with an empty string. The query below gives the number
    // in exponent form with a space before CR LF.
    EXPECT_EQ(Send("CHAN1:BAS:FREQ 2kHZ\n"), "");
    EXPECT_EQ(ChRecord(CH1).Frequency, 2000);
    EXPECT_TRUE(FrequencyWrittenIn(board));
    EXPECT_EQ(Send("CHAN1:BAS:FREQ?\n"), "2.000000e+03 \r\n");
    EXPECT_EQ(Send("CHAN1:OUTP ON\n"), "");
    EXPECT_TRUE(CSysParam::ChState(CH1));
}

// Rows that name a group's entry: the entry's range applies, and the refresh
// brings the FPGA along as after a parameter code.
TEST_F(ScpiWindowTest, EntryRowsReachTheGroupsAndTheFpga) {
    // The pulse is chosen before the log is cleared, so its own set-up writes cannot pass for
    // those of the rise time.
    EXPECT_EQ(Send("CHAN1:BAS:WAV PULS\n"), "");
    board.sim().ClearLog();
    EXPECT_EQ(Send("CHAN1:PULS:RIS 20nS\n"), "");
    EXPECT_TRUE(WrittenIn(board, {FpgaReg::PulseRise, FpgaReg::PulseRiseRate, FpgaReg::PulseRiseExp,
                                  FpgaReg::PulseRiseStep}));
    EXPECT_EQ(Send("CHAN1:PULS:RIS 1000S\n"), "");
    EXPECT_LT(ChRecord(CH1).RiseTime, 1000) << "the Rise entry clamps";

    EXPECT_EQ(Send("CHAN2:HARM:TOT:ORD 5;ORD?\n"), "5\r\n");
    // 0xA800 & 0x7FFF is 0x2800, or 10240, so the top bit is dropped without an error. The query
    // after the semicolon stays at the same level of the command tree.
    EXPECT_EQ(Send("CHAN2:HARM:USE:TYP 43008;TYP?\n"), "10240\r\n");  // 0xA800: the mask's 15 bits
    EXPECT_EQ(ChRecord(CH2).HarmType, 3);
    EXPECT_EQ(ChRecord(CH2).HarmUserMask, 0x2800);
    EXPECT_EQ(Send("CHAN2:MOD:RAT 2kHZ;RAT?\n"), "2.000000e+03 \r\n");
    EXPECT_EQ(Send("CHAN2:MOD:TYP BPSK\n"), "");
    board.sim().ClearLog();
    EXPECT_EQ(Send("CHAN2:PSK:PNC PN21;PNC?\n"), "PN21\r\n");
    EXPECT_EQ(ChRecord(CH2).PnCode, 5) << "PN21's place in the one eight-code list";
    EXPECT_TRUE(WrittenIn(board, {FpgaReg::PnSel}, -1)) << "the entry took it and the refresh sent it";
    EXPECT_EQ(HWinfo.TopCh, CH2);

    EXPECT_EQ(Send("CHAN1:TRIG:SOUR MAN;SOUR?\n"), "MANual\r\n");
    board.sim().ClearLog();
    EXPECT_EQ(Send("CHAN1:SWE:TRIG\n"), "");
    EXPECT_TRUE(WrittenIn(board, {FpgaReg::ManualTrig}));
    // Covers the whole test, so the rise time of 1000 s was clamped without leaving an error.
    EXPECT_TRUE(ScpiErrors().empty()) << ScpiErrors().size();
}

TEST_F(ScpiWindowTest, ArbitraryWaveByNameLoadsIntoTheChannel) {
    // The file lies under the test's root, yet the path expected below has no root in it. The
    // folder must exist first, as QFile::copy makes none.
    const QString lib = board.root.file("/home/ArbWaveLib/AntiTrigonome");
    ASSERT_TRUE(QDir().mkpath(lib));
    ASSERT_TRUE(QFile::copy(WAVEGEN_SOURCE_DIR "/data/home/ArbWaveLib/AntiTrigonome/ArcSin.bsv", lib + "/ArcSin.bsv"));
    // The command gives only the file name; the folder AntiTrigonome has to be found by the
    // program.
    EXPECT_EQ(Send("CHAN1:BAS:ARB INT,\"ArcSin.bsv\"\n"), "");
    EXPECT_EQ(SysParam.GetArbFileInfo(CH1).filePath(), "/home/ArbWaveLib/AntiTrigonome/ArcSin.bsv");
    EXPECT_GT(SysParam.GetArbLen(CH1), 0);
    EXPECT_EQ(Send("CHAN1:BAS:ARB?\n"), "INTernal,\"ArcSin.bsv\"\r\n");
    EXPECT_TRUE(ScpiErrors().empty());
}

TEST_F(ScpiWindowTest, DigitalRowsWorkThroughThePanel) {
    CDigital* panel = static_cast<CDigital*>(SysParam.pDigital);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(Send("DIG:TYP SPI;TYP?\n"), "SPI\r\n");
    EXPECT_EQ(HWinfo.DigitalType, int(CDigital::SPI));
    EXPECT_EQ(Send("DIG:FORM HEX;FORM?\n"), "HEX\r\n");
    EXPECT_EQ(panel->dataFormat, 1);
    EXPECT_EQ(Send("DIG:TRIG\n"), "");
    // Compares the whole list, so exactly one error, -200, may be there.
    EXPECT_EQ(ScpiErrors(), std::vector<int16_t>{-200}) << "the output is off";

    EXPECT_EQ(Send("DIG:DAT\n"), "");
    // The pattern repeats every 251 bytes, so a block shifted by 256 or 1024 would show. It holds
    // zeros and line feeds, which must pass as plain data.
    std::string data(2000, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = char(i % 251);
    board.sim().ClearLog();
    EXPECT_EQ(Send(data), "") << "the message after DIG:DAT is the data";
    EXPECT_EQ(panel->dataLength, CDigital::kDataBytes);
    EXPECT_TRUE(WrittenIn(board, {FpgaReg::DigitalData}));
    const std::string reply = Send("DIG:DAT?\n");
    // Of the 2000 bytes sent, the first 1024 come back. In the block header, 4 is the count of
    // digits that follow and 1024 the length.
    EXPECT_EQ(reply, "#41024" + data.substr(0, 1024) + "\r\n");

    // With the output on and the SPI type in manual mode, one send.
    EXPECT_EQ(Send("DIG ON\n"), "");
    QCoreApplication::processEvents();
    ASSERT_EQ(Send("DIG?\n"), "1\r\n");
    HWinfo.SpiSendMode = 1;
    // Drops the -200 of the earlier trigger, which would otherwise fail the check for no errors.
    ScpiClearErrors();
    board.sim().ClearLog();
    EXPECT_EQ(Send("DIG:TRIG\n"), "");
    EXPECT_TRUE(ScpiErrors().empty());
    EXPECT_TRUE(WrittenIn(board, {FpgaReg::SpiSend}));
}

// The port goes to the PC link and back twice, the second time while a
// screen grab is under way: one worker loop, one USBTMC reader and the one
// VXI-11 service remain, and nothing waits for good.
TEST_F(ScpiWindowTest, PortSwitchesThereAndBackLeaveOneOfEach) {
    // This first answer is the measure for every later one, whichever way it comes.
    const std::string idn = Send("*IDN?\n");
    ASSERT_FALSE(idn.empty());
    board.root.write(CommandRunner::kLogPath, {});
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Queued directly and not through Send, so nobody waits for the reply and the grab is
        // still open when the port switches. 11 is the message's length with its line feed.
        if (round == 1) {
            ASSERT_EQ(scpi_msg_cmd_write("DISP:DATA?\n", 11), 0);
        }
        HWinfo.UsbMode = 0;
        TickThroughPortBox();
        EXPECT_EQ(ui->pScpiThread, nullptr);
        EXPECT_FALSE(scpi_msg_worker_running());
        EXPECT_EQ(isTmc.load(), 0);
        HWinfo.UsbMode = 1;
        TickThroughPortBox();
        ASSERT_NE(ui->pScpiThread, nullptr);
        EXPECT_TRUE(scpi_msg_worker_running());
    }
    // One modprobe for each round, as the log was emptied before the loop.
    EXPECT_EQ(Commands().filter("modprobe g_usbtmc").size(), 2);
    // Two queries in one message give one reply: the first answer loses its CR LF and a semicolon
    // joins them.
    EXPECT_EQ(Send("*IDN?;*IDN?\n"), idn.substr(0, idn.size() - 2) + ";" + idn);

    // The reader of the last start answers on the node, once.
    UsbtmcPc pc(board.root.file(QString::fromStdString(ui->pScpiThread->node())));
    ASSERT_TRUE(pc.ok());
    pc.Out("*IDN?\n");
    pc.In(1024);
    // Handed to Receive so that the program clock moves on during its wait.
    const auto advance = [this] { time.clock().Advance(100 * 1000); };
    EXPECT_EQ(pc.Receive(15000, advance).data.toStdString(), idn);
    // A second reader would send a second answer; a short wait that brings nothing shows there is
    // one.
    EXPECT_EQ(pc.Receive(300, advance).size, 0);

    // The VXI-11 service of the first start serves the new worker.
    std::string vxi;
    std::atomic<bool> done{false};
    // The read call blocks until the worker replies, so the client needs its own thread while this
    // one keeps events and the clock going.
    std::thread client([&] {
        std::string command = "*IDN?\n";
        Create_LinkParms link{};
        link.device = const_cast<char*>("inst0");
        const long lid = create_link_1_svc(&link, nullptr)->lid;
        Device_WriteParms w{};
        w.lid = lid;
        w.flags = 8;
        w.data.data_len = u_int(command.size());
        w.data.data_val = command.data();
        device_write_1_svc(&w, nullptr);
        Device_ReadParms r{};
        r.lid = lid;
        r.requestSize = 1000;
        r.io_timeout = 10000;
        const Device_ReadResp* reply = device_read_1_svc(&r, nullptr);
        // Copies the reply before done is set; the test reads the string only after the join, so
        // the two threads never touch it at once.
        vxi.assign(reply->data.data_val, reply->data.data_len);
        done = true;
    });
    while (!done.load()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        time.clock().Advance(1000);
    }
    client.join();
    EXPECT_EQ(vxi, idn);
}

}  // namespace
