// The USB transport against the driver stand-in: a PC connects to the node
// and sends 512-byte transfers, as the host side of the gadget does.
#include "FakeCommHost.h"
#include "core/CChCharacter.h"
#include "core/CSysParam.h"
#include "platform/CommandRunner.h"
#include "platform/GadgetDrivers.h"
#include "platform/GadgetNode.h"
#include "remote/pclink/CComm.h"
#include "remote/pclink/CUSBComm.h"
#include "testsupport/PcLinkPeer.h"
#include "testsupport/SimBoard.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

QByteArray UsbFrame(int cmd, int ch, int addr, const QByteArray& data = {}) {
    return PcLinkFrame(cmd, ch, addr, data, 512);
}

using Pc = UsbPc;

int16_t UsbState(const QByteArray& a) { return PcLinkState(a); }

class CUSBCommTest : public ::testing::Test {
protected:
    void SetUp() override {
        GadgetDrivers::InstallSimulation();
        SysParam.Init();
    }
    void TearDown() override {
        if (usb) {
            usb->Stop();
            usb.reset();
        }
        GadgetDrivers::RemoveSimulation();
    }
    QStringList Commands() {
        QStringList out;
        for (const QByteArray& l : board_.root.read(CommandRunner::kLogPath).split('\n'))
            if (!l.isEmpty()) out << QString::fromLatin1(l);
        return out;
    }

    SimBoard board_;
    FakeCommHost host;
    std::unique_ptr<CUSBComm> usb;
};

TEST_F(CUSBCommTest, TheNodeOfTheRunningModel) {
    struct Case {
        QStringList present;
        const char* expected;
    } cases[] = {
        {{"/dev/DDS200M"}, "/dev/DDS200M"},
        {{"/dev/DDS160M", "/dev/DDS200M"}, "/dev/DDS200M"},
        {{"/dev/DDS160M"}, "/dev/DDS160M"},
        {{"/dev/DDS80M", "/dev/DDS120M"}, "/dev/DDS80M"},
        {{}, "/dev/DDS"},
    };
    for (const Case& c : cases) {
        QFile::remove(board_.root.file("/dev/DDS80M"));
        for (const char* n : {"/dev/DDS80M", "/dev/DDS100M", "/dev/DDS120M", "/dev/DDS160M", "/dev/DDS200M"})
            QFile::remove(board_.root.file(n));
        for (const QString& p : c.present) board_.root.write(p, {});
        CUSBComm::init_usb_dev();
        EXPECT_STREQ(Bandwidth.DevPath, c.expected) << c.present.join(",").toStdString();
    }
}

TEST_F(CUSBCommTest, AFrameGetsAWholeFrameBack) {
    usb = std::make_unique<CUSBComm>(&host);
    EXPECT_EQ(Commands().mid(0, 3), (QStringList{"rmmod -f hostlink", "rmmod -f g_usbtmc", "modprobe hostlink"}));
    EXPECT_STREQ(Bandwidth.DevPath, "/dev/DDS200M");
    Pc pc(board_.root.file("/dev/DDS200M"));
    ASSERT_TRUE(pc.ok());
    pc.Send(UsbFrame(CMD_READ, 0, 0x8009));
    const QByteArray a = pc.Receive();
    ASSERT_EQ(a.size(), 512);
    EXPECT_EQ(a.left(8), QByteArray::fromHex("aa55050000000980"));
    EXPECT_EQ(UsbState(a), 0);
    double v = 0;
    std::memcpy(&v, a.constData() + 10, 8);
    EXPECT_EQ(v, 1000);
}

TEST_F(CUSBCommTest, ARefusedCodeReopensTheNodeAndEndsTheKeyLock) {
    usb = std::make_unique<CUSBComm>(&host);
    Pc pc(board_.root.file("/dev/DDS200M"));
    host.writeOk = 0;
    double one = 1;
    pc.Send(UsbFrame(CMD_WRITE, 0, 0x8103, QByteArray(reinterpret_cast<const char*>(&one), 8)));
    EXPECT_EQ(UsbState(pc.Receive()), COMM_PARAM_REFUSED);
    QElapsedTimer t;
    t.start();
    while (!host.Called("SetKeyLocalTimer 0") && t.elapsed() < 3000) QCoreApplication::processEvents();
    EXPECT_TRUE(host.Called("SetKeyLocalTimer 0"));
    // The PC's connection outlives the reopen.
    host.writeOk = 1;
    pc.Send(UsbFrame(CMD_READ, 0, 0x903));
    EXPECT_EQ(pc.Receive().mid(10, 9), QByteArray("1.01.0712"));
}

TEST_F(CUSBCommTest, AShortTransferIsDroppedAfterTheTimeOut) {
    usb = std::make_unique<CUSBComm>(&host);
    Pc pc(board_.root.file("/dev/DDS200M"));
    pc.Send(UsbFrame(CMD_READ, 0, 0x903).left(64));
    EXPECT_TRUE(pc.Receive(900).isEmpty()) << "64 bytes of a 512-byte read: dropped after 500 ms";
    pc.Send(UsbFrame(CMD_READ, 0, 0x903));
    EXPECT_EQ(pc.Receive().mid(10, 9), QByteArray("1.01.0712"));
}

TEST_F(CUSBCommTest, AStopEndsAReaderBlockedInTheDriver) {
    usb = std::make_unique<CUSBComm>(&host);
    QThread::msleep(100);  // no PC: the reader waits in the node
    usb->Stop();
    EXPECT_EQ(Commands().last(), "rmmod -f hostlink");
    EXPECT_FALSE(QFileInfo::exists(board_.root.file("/dev/DDS200M")));
    usb.reset();
}

TEST_F(CUSBCommTest, AStopWhileTheReaderWaitsForTheGuiThreadDoesNotDeadlock) {
    usb = std::make_unique<CUSBComm>(&host);
    Pc pc(board_.root.file("/dev/DDS200M"));
    pc.Send(UsbFrame(CMD_READ, 0, 0x8009));
    QThread::msleep(200);  // the reader now waits for the GUI thread, which does not run
    usb->Stop();
    EXPECT_TRUE(host.Called("read 0 32777")) << "the waiting call ran during the stop";
    EXPECT_EQ(Commands().last(), "rmmod -f hostlink");
    usb.reset();
}

}  // namespace
