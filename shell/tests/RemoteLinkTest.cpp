// The main window behind its PC links: frames over the LAN and the USB
// device node reach the parameter slots, the key lock and the panel lock.
#include "core/CSysParam.h"
#include "core/ChRecord.h"
#include "platform/FpgaReg.h"
#include "platform/SimFpga.h"
#include "remote/pclink/CNetServer.h"
#include "remote/scpi/commands/ScpiContext.h"
#include "remote/scpi/worker/ScpiMessages.h"
#include "shell/KeyMap.h"
#include "shell/WindowCommHost.h"
#include "shell/tests/WindowFixture.h"
#include "testsupport/DdfImage.h"
#include "testsupport/PcLinkPeer.h"

#include <QTcpSocket>

#include <cstring>

namespace {

QByteArray Double(double v) { return QByteArray(reinterpret_cast<const char*>(&v), 8); }

double DoubleAt(const QByteArray& answer, int at) {
    double v = 0;
    if (answer.size() >= at + 8) std::memcpy(&v, answer.constData() + at, 8);
    return v;
}

QByteArray KeyFrame(int key, const char* text, int size = 64) {
    QByteArray data(reinterpret_cast<const char*>(&key), 4);
    data += QByteArray(text);
    return PcLinkFrame(CMD_KEY, 0, 0, data, size);
}

bool FrequencyWrittenIn(SimBoard& board) {
    for (const SimFpga::Access& a : board.sim().Log())
        if (a.op == SimFpga::WriteOp && a.fpga == 0 && a.reg == FpgaReg::Fre) return true;
    return false;
}

class RemoteLinkTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        Start();
        ASSERT_NE(ui->pNetServer, nullptr);
        ASSERT_NE(ui->pNetServer->Port(), 0);
    }
    void TearDown() override {
        SetKeyLocalTimer(KEY_LOCK_NONE);
        SetRealKeyLock(255, false);
        WindowTest::TearDown();
    }
    // One frame over TCP and its 64-byte answer.
    QByteArray Lan(const QByteArray& frame) {
        QTcpSocket pc;
        pc.connectToHost(QHostAddress::LocalHost, ui->pNetServer->Port());
        EXPECT_TRUE(pc.waitForConnected(3000));
        pc.write(frame);
        QElapsedTimer t;
        t.start();
        while (pc.bytesAvailable() < 64 && t.elapsed() < 15000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return pc.read(64);
    }
};

TEST_F(RemoteLinkTest, LanParameterWriteReachesTheFpgaAndReadsBack) {
    board.sim().ClearLog();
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
    EXPECT_DOUBLE_EQ(DoubleAt(read, 10), 1);
    EXPECT_TRUE(CSysParam::ChState(CH1));
}

TEST_F(RemoteLinkTest, AnUploadedPatternGoesToTheDigitalPanelsLoader) {
    WindowCommHost host(*ui);
    EXPECT_TRUE(host.LoadDArbData(Ddf(40), "p.ddf"));
    QByteArray bad = Ddf(40);
    bad[70] = char(bad[70] ^ 1);
    EXPECT_FALSE(host.LoadDArbData(bad, "q.ddf")) << "a pattern whose CRC is wrong";
}

TEST_F(RemoteLinkTest, ARefusedCodeChangesNothing) {
    const double before = ChRecord(CH1).Frequency;
    const QByteArray answer = Lan(PcLinkFrame(CMD_WRITE, 0, 0x8008, Double(12)));
    EXPECT_NE(PcLinkState(answer), 0);
    EXPECT_EQ(ChRecord(CH1).Frequency, before);
}

TEST_F(RemoteLinkTest, TimedKeyLockRunsOnTheProgramClock) {
    // The program clock started after the start-up's waits: a deadline from
    // another clock would lie far from it.
    const QByteArray answer = Lan(KeyFrame(71, "timer lock"));
    EXPECT_EQ(PcLinkState(answer), 0);
    const int64_t left = int64_t(KeyLocalTimer.load()) - int64_t(clock_tick());
    EXPECT_GT(left, 4000);
    EXPECT_LE(left, 5000);
    EXPECT_TRUE(IsKeyTimeLock());
}

TEST_F(RemoteLinkTest, UsbFrameReachesTheSameSlotsFromTheReaderThread) {
    ASSERT_NE(ui->pUSBComm, nullptr);
    UsbPc pc(board.root.file(GadgetDrivers::kPcLinkNode));
    ASSERT_TRUE(pc.ok());
    pc.Send(PcLinkFrame(CMD_WRITE, 1, 0x8009, Double(3000), 512));
    const QByteArray answer = pc.Receive(15000);
    ASSERT_EQ(answer.size(), 512);
    EXPECT_EQ(PcLinkState(answer), 0);
    EXPECT_EQ(ChRecord(CH2).Frequency, 3000);
    EXPECT_EQ(HWinfo.TopCh, CH2);
}

TEST_F(RemoteLinkTest, ThePortSwitchStopsTheUsbLinkAndMakesItAgain) {
    ASSERT_NE(ui->pUSBComm, nullptr);
    board.root.write(CommandRunner::kLogPath, {});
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
    pc.Send(PcLinkFrame(CMD_READ, 0, 0x8009, {}, 512));
    EXPECT_EQ(pc.Receive(15000).size(), 512);
}

// The window in USBTMC mode: SCPI messages reach it through its worker.
class ScpiWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        StoreSettings([](HWinfoRecord& r) { r.UsbMode = 1; });
        ScpiClearErrors();
        Start();
        ASSERT_NE(ui->pScpiThread, nullptr);
    }
    void TearDown() override {
        WindowTest::TearDown();
        scpi_msg_queue_remove();
    }
    std::string Send(const std::string& message) {
        EXPECT_EQ(scpi_msg_cmd_write(message.data(), int(message.size())), 0) << message;
        QElapsedTimer t;
        t.start();
        // The worker's waits run on the program clock, which this thread drives.
        while (scpi_msg_reponse_load_finished() != 0 && t.elapsed() < 15000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
            time.clock().Advance(1000);
        }
        QCoreApplication::processEvents();
        const char* p = scpi_msg_tx_read_start();
        const std::string reply(p, scpi_msg_tx_held_len());
        scpi_msg_tx_read_end(int(reply.size()));
        return reply;
    }
};

TEST_F(ScpiWindowTest, ChannelCommandsReachTheGroupAndTheFpga) {
    board.sim().ClearLog();
    EXPECT_EQ(Send("CHAN1:BAS:FREQ 2kHZ\n"), "");
    EXPECT_EQ(ChRecord(CH1).Frequency, 2000);
    EXPECT_TRUE(FrequencyWrittenIn(board));
    EXPECT_EQ(Send("CHAN1:BAS:FREQ?\n"), "2.000000e+03 \r\n");
    EXPECT_EQ(Send("CHAN1:OUTP ON\n"), "");
    EXPECT_TRUE(CSysParam::ChState(CH1));
}

}  // namespace
