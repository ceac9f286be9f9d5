// The USB transport against the driver stand-in: a PC connects to the node
// and sends 512-byte transfers, as the host side of the gadget does.
#include "FakeCommHost.h"
#include "core/cal/CChCharacter.h"
#include "core/state/CSysParam.h"
#include "platform/seams/CommandRunner.h"
#include "platform/sim/GadgetDrivers.h"
#include "platform/seams/GadgetNode.h"
#include "remote/pclink/CComm.h"
#include "remote/pclink/CUSBComm.h"
#include "remote/tests/Cmd13Frames.h"
#include "remote/tests/WaveUploadPc.h"
#include "testsupport/PcLinkPeer.h"
#include "testsupport/SimBoard.h"
#include "testsupport/ThreadPolicies.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Plays the PC against a CUSBComm running on simulated gadget drivers. Except where only the
// node's choice is tested, a test starts the transport on a recording host, connects a Pc to the
// node's path, sends 512-byte frames and judges the answer, the host's recorded calls or the
// logged module commands. The reader works on its own thread but needs the GUI thread, which is
// the test's thread, to carry out host calls. So tests waiting for a recorded call poll the host,
// which also runs the queued events.
QByteArray UsbFrame(int cmd, int ch, int addr, const QByteArray& data = {}) {
    return PcLinkFrame(cmd, ch, addr, data, 512);
}

using Pc = UsbPc;

int16_t UsbState(const QByteArray& a) { return PcLinkState(a); }

class CUSBCommTest : public ::testing::Test {
protected:
    // The simulation has to stand before a test makes a CUSBComm, because its construction already
    // runs the module commands.
    void SetUp() override {
        GadgetDrivers::InstallSimulation();
        SysParam.Init();
    }
    // Also cleans up after a failed ASSERT, which leaves the test body early. The transport is
    // stopped before the drivers under it go; tests that reset usb themselves skip this part.
    void TearDown() override {
        if (usb) {
            usb->Stop();
            usb.reset();
        }
        GadgetDrivers::RemoveSimulation();
    }
    QStringList Commands() {
        QStringList out;
        // The log holds one command per line, and splitting after the final newline yields an
        // empty piece, which is skipped.
        for (const QByteArray& l : board_.root.read(CommandRunner::kLogPath).split('\n'))
            if (!l.isEmpty()) out << QString::fromLatin1(l);
        return out;
    }

    // Members are destroyed in reverse order, so usb goes before the host it points to and before
    // the board.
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
    // The choice does not simply follow the number: 200M wins over 160M, yet 80M wins over 120M.
    // With no node present the path falls back to plain /dev/DDS.
    for (const Case& c : cases) {
        QFile::remove(board_.root.file("/dev/DDS80M"));
        // Nodes left by the case before would otherwise still be found.
        for (const char* n : {"/dev/DDS80M", "/dev/DDS100M", "/dev/DDS120M", "/dev/DDS160M", "/dev/DDS200M"})
            QFile::remove(board_.root.file(n));
        // An empty ordinary file is enough here, since init_usb_dev only has to find the name.
        for (const QString& p : c.present) board_.root.write(p, {});
        CUSBComm::init_usb_dev();
        EXPECT_STREQ(Bandwidth.DevPath, c.expected) << c.present.join(",").toStdString();
    }
}

TEST_F(CUSBCommTest, AFrameGetsAWholeFrameBack) {
    usb = std::make_unique<CUSBComm>(&host);
    // Both old modules must be unloaded before hostlink is loaded, so the order counts. Later
    // commands are left out of the comparison.
    EXPECT_EQ(Commands().mid(0, 3), (QStringList{"rmmod -f hostlink", "rmmod -f g_usbtmc", "modprobe hostlink"}));
    EXPECT_STREQ(Bandwidth.DevPath, "/dev/DDS200M");
    Pc pc(board_.root.file("/dev/DDS200M"));
    ASSERT_TRUE(pc.ok());
    pc.Send(UsbFrame(CMD_READ, 0, 0x8009));
    const QByteArray a = pc.Receive();
    ASSERT_EQ(a.size(), 512);
    // The head ends in 09 80, which is address 0x8009 with its low byte first. The value follows
    // at offset 10, after the state.
    EXPECT_EQ(a.left(8), QByteArray::fromHex("aa55050000000980"));
    EXPECT_EQ(UsbState(a), 0);
    double v = 0;
    // Offset 10 is not aligned for a double, hence the copy. The 1000 is the host's default
    // readValue.
    std::memcpy(&v, a.constData() + 10, 8);
    EXPECT_EQ(v, 1000);
}

// The reader answers a PC: a frame handed to it never waits behind other
// work on its CPU.
TEST_F(CUSBCommTest, TheReaderRunsUnderTheNormalPolicy) {
    usb = std::make_unique<CUSBComm>(&host);
    Pc pc(board_.root.file("/dev/DDS200M"));
    ASSERT_TRUE(pc.ok());
    pc.Send(UsbFrame(CMD_READ, 0, 0x8009));
    // The answer proves that the reader is up and serving; without it, an empty list could merely
    // mean that no thread had started yet.
    ASSERT_EQ(pc.Receive().size(), 512);
    EXPECT_EQ(ThreadsOffTheNormalPolicy(), std::vector<std::string>{});
}

TEST_F(CUSBCommTest, ARefusedCodeReopensTheNodeAndEndsTheKeyLock) {
    usb = std::make_unique<CUSBComm>(&host);
    Pc pc(board_.root.file("/dev/DDS200M"));
    // The face still records the write but returns false, which the PC sees as COMM_PARAM_REFUSED.
    host.writeOk = 0;
    double one = 1;
    pc.Send(UsbFrame(CMD_WRITE, 0, 0x8103, QByteArray(reinterpret_cast<const char*>(&one), 8)));
    EXPECT_EQ(UsbState(pc.Receive()), COMM_PARAM_REFUSED);
    QElapsedTimer t;
    // The timer call may come after the answer, so it is polled for up to three seconds.
    t.start();
    while (!host.Called("SetKeyLocalTimer 0") && t.elapsed() < 3000) QCoreApplication::processEvents();
    EXPECT_TRUE(host.Called("SetKeyLocalTimer 0"));
    // The PC's connection outlives the reopen.
    host.writeOk = 1;
    pc.Send(UsbFrame(CMD_READ, 0, 0x903));
    EXPECT_EQ(pc.Receive().mid(10, 9), QByteArray("1.01.0712"));
}

// Whole transfers of a block go into the block buffer as they are read; the
// last one, padded to 512 bytes, only up to the block's end, its padding
// still in the check word.
TEST_F(CUSBCommTest, AStoredFileComesWholeWhateverItsLastTransferHolds) {
    QDir().mkpath(board_.root.file("/media/mmcblk0p3/UserStorted"));
    usb = std::make_unique<CUSBComm>(&host);
    Pc pc(board_.root.file("/dev/DDS200M"));
    ASSERT_TRUE(pc.ok());
    // 1000 is one whole transfer and 488 bytes with 24 of padding, 1024 is exactly two without
    // padding, 300 is a single padded one, and 2000 is three whole ones and 464 bytes.
    for (int size : {1000, 1024, 300, 2000}) {
        const std::string name = "u" + std::to_string(size) + ".ddf";
        QByteArray data(size, '\0');
        // 63 does not divide 512, so neighbouring transfers differ (the second starts at 8) and a
        // swapped or misplaced one shows in the comparison.
        for (int i = 0; i < size; ++i) data[i] = char(i % 63);
        pc.Send(Cmd13Frame({kFlagStart, name, uint32_t(size), 2}, true));
        ASSERT_EQ(Cmd13State(pc.Receive()), 0) << size;
        // The frame and its block go out back to back; the one answer is read after the last
        // transfer.
        pc.Send(Cmd13Frame({kFlagData, name, uint32_t(size), 2, 0}, true, data));
        const QByteArray padded = Cmd13Padded(data, true);
        for (int at = 0; at < padded.size(); at += kUsbFrame) pc.Send(padded.mid(at, kUsbFrame));
        ASSERT_EQ(Cmd13State(pc.Receive()), 0) << size;
        pc.Send(Cmd13Frame({kFlagEnd, name, 0, 2}, true));
        ASSERT_EQ(Cmd13State(pc.Receive()), 0) << size;
        EXPECT_EQ(board_.root.read(QString("/media/mmcblk0p3/UserStorted/") + QString::fromStdString(name)), data)
            << size;
    }
    // A command-13 frame read where the block's bytes go ends the block early:
    // it is answered as a frame, and the link takes commands again.
    pc.Send(Cmd13Frame({kFlagStart, "e.ddf", 4096, 2}, true));
    ASSERT_EQ(Cmd13State(pc.Receive()), 0);
    // Announces eight transfers of 512 bytes. One follows, and the end frame then arrives in place
    // of the second.
    pc.Send(Cmd13Frame({kFlagData, "e.ddf", 4096, 2, 0}, true, QByteArray(4096, 'e')));
    pc.Send(QByteArray(kUsbFrame, 'e'));
    pc.Send(Cmd13Frame({kFlagEnd, "e.ddf", 0, 2}, true));
    // INT32_MIN stands for a missing or short answer, so whatever state the link reports is
    // accepted here.
    EXPECT_NE(Cmd13State(pc.Receive()), INT32_MIN) << "the early end frame is answered";
    pc.Send(UsbFrame(CMD_READ, 0, 0x903));
    EXPECT_EQ(pc.Receive().mid(10, 9), QByteArray("1.01.0712"));
}

// A transfer keeps the panel from chunk to chunk; a PC that goes away in the
// middle of one gives it back, and the next PC starts with commands.
TEST_F(CUSBCommTest, APcGoneInTheMiddleOfATransferGivesThePanelBack) {
    QDir().mkpath(board_.root.file("/media/mmcblk0p3/UserStorted"));
    const LongWave wave(4096, 7);
    // Each leaveAfter returns with a block partly sent; the connection then ends with the Pc's
    // scope.
    struct Case {
        const char* what;
        std::function<void(Pc&)> leaveAfter;
    } cases[] = {
        {"stored file",
         [](Pc& pc) {
             pc.Send(Cmd13Frame({kFlagStart, "g.ddf", 4096, 2}, true));
             ASSERT_EQ(Cmd13State(pc.Receive()), 0);
             pc.Send(Cmd13Frame({kFlagData, "g.ddf", 4096, 2, 0}, true, QByteArray(4096, 'g')));
             pc.Send(QByteArray(kUsbFrame, 'g'));
         }},
        {"command-6 file",
         [](Pc& pc) {
             COMM_WriteReadFile h{};
             h.magic = kCommMagic;
             h.cmd = CMD_FILE_TO_INSTRUMENT;
             h.size = 4096;
             std::strcpy(h.name, "a.cal");
             // The head is padded to a full transfer, as the reader drops a shorter one.
             pc.Send(QByteArray(reinterpret_cast<const char*>(&h), sizeof h) + QByteArray(kUsbFrame - sizeof h, '\0'));
             ASSERT_EQ(UsbState(pc.Receive()), 0);
             pc.Send(QByteArray(kUsbFrame, 'c'));
         }},
        {"wave, its second block",
         [&wave](Pc& pc) {
             const std::string name = "w.bsv";
             pc.Send(Cmd13Frame({kFlagStart, name, uint32_t(wave.Size())}, true));
             ASSERT_EQ(Cmd13State(pc.Receive()), 0);
             const QByteArray first = wave.Bytes(0, 2048);
             // The first block is completed with four transfers and answered, so the PC leaves
             // with one of the second block's four sent, between chunks of a transfer already
             // under way.
             pc.Send(Cmd13Frame({kFlagData, name, 2048, 0, 0}, true, first));
             for (int at = 0; at < first.size(); at += kUsbFrame) pc.Send(first.mid(at, kUsbFrame));
             ASSERT_EQ(Cmd13State(pc.Receive()), 0);
             const QByteArray second = wave.Bytes(2048, 2048);
             pc.Send(Cmd13Frame({kFlagData, name, 2048, 0, 1}, true, second));
             pc.Send(second.left(kUsbFrame));
         }},
    };
    usb = std::make_unique<CUSBComm>(&host);
    for (const Case& c : cases) {
        // A release recorded in the previous case would satisfy the wait below at once.
        host.Clear();
        {
            Pc pc(board_.root.file("/dev/DDS200M"));
            ASSERT_TRUE(pc.ok()) << c.what;
            // An ASSERT failing inside the lambda only leaves the lambda, and the checks below
            // still run.
            c.leaveAfter(pc);
        }
        QElapsedTimer t;
        t.start();
        while (!host.Called("release 1 15000") && t.elapsed() < 3000) QCoreApplication::processEvents();
        EXPECT_TRUE(host.Called("release 1 15000")) << c.what << ": the panel stays held after the PC left";
        Pc next(board_.root.file("/dev/DDS200M"));
        next.Send(UsbFrame(CMD_READ, 0, 0x903));
        EXPECT_EQ(next.Receive().mid(10, 9), QByteArray("1.01.0712")) << c.what;
    }
}

TEST_F(CUSBCommTest, AShortTransferIsDroppedAfterTheTimeOut) {
    usb = std::make_unique<CUSBComm>(&host);
    Pc pc(board_.root.file("/dev/DDS200M"));
    pc.Send(UsbFrame(CMD_READ, 0, 0x903).left(64));
    // Waiting 900 ms outlasts the 500 ms limit, so the next frame is not joined to these 64 bytes.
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
    // Destruction after an explicit Stop is covered too, and the null pointer keeps TearDown from
    // stopping again.
    usb.reset();
}

TEST_F(CUSBCommTest, AStopWhileTheReaderWaitsForTheGuiThreadDoesNotDeadlock) {
    usb = std::make_unique<CUSBComm>(&host);
    Pc pc(board_.root.file("/dev/DDS200M"));
    pc.Send(UsbFrame(CMD_READ, 0, 0x8009));
    // Sleeping runs no events, so the reader's host call stays pending until Stop.
    QThread::msleep(200);  // the reader now waits for the GUI thread, which does not run
    usb->Stop();
    // 32777 is 0x8009 in decimal.
    EXPECT_TRUE(host.Called("read 0 32777")) << "the waiting call ran during the stop";
    EXPECT_EQ(Commands().last(), "rmmod -f hostlink");
    usb.reset();
}

}  // namespace
