// tools/pclink, the PC side, against the LAN transport and the USB stand-in.
#include "FakeCommHost.h"
#include "core/state/CSysParam.h"
#include "platform/sim/GadgetDrivers.h"
#include "remote/pclink/CNetServer.h"
#include "remote/pclink/CUSBComm.h"
#include "testsupport/SimBoard.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

// Runs the Python tool as a child process against a link served in this same process, and compares
// its printed output, the files it saves and the calls the fake host recorded. Tool() keeps the
// GUI thread's events running while the child works, because the link needs them to answer. Each
// test makes its own transport, which must exist before the first Tool() call.
class PcLinkTool : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("WAVEGEN_NETIF", "lo", 1);
        SysParam.Init();
        board_.root.write("/tmp/.keep", {});
    }
    // The environment belongs to the whole process, so the setting would otherwise reach later
    // tests.
    void TearDown() override { unsetenv("WAVEGEN_NETIF"); }
    // Runs the tool while the GUI thread serves the link; its output.
    QString Tool(const QStringList& args, int* status = nullptr) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start("/usr/bin/python3", QStringList{WAVEGEN_SOURCE_DIR "/tools/pclink"} + args);
        QElapsedTimer t;
        t.start();
        // Short waits alternate with event processing: one long wait would block the answers the
        // tool is waiting for. After 20 seconds the loop gives up.
        while (p.state() != QProcess::NotRunning && t.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            p.waitForFinished(5);
        }
        if (status) *status = p.exitCode();
        return QString::fromLatin1(p.readAll()).trimmed();
    }

    SimBoard board_;
    FakeCommHost host;
};

TEST_F(PcLinkTool, OverTcpAndUdp) {
    // Port 0 lets the system pick a free one, which is then passed to the tool.
    CNetServer server(&host, 0);
    const QString port = QString::number(server.Port());
    EXPECT_EQ(Tool({"--port", port, "read", "8009"}), "1000.0");
    EXPECT_EQ(Tool({"--port", port, "read", "903"}), "1.01.0712");
    EXPECT_EQ(Tool({"--port", port, "write", "8009", "12.5"}), "0 done");
    // The tool takes hex addresses, so 8009 is recorded as 32777, and std::to_string prints six
    // decimals.
    EXPECT_TRUE(host.Called("write 0 32777 12.500000"));
    const QString answer = Tool({"--port", port, "discover"});
    EXPECT_TRUE(answer.startsWith("#N:")) << answer.toStdString();
    EXPECT_TRUE(answer.contains("#C:SG#P:" + port)) << answer.toStdString();
    board_.root.write("/tmp/p.ddf", QByteArray(3000, 'p'));
    EXPECT_TRUE(Tool({"--port", port, "--block", "1000", "upload", board_.root.file("/tmp/p.ddf")}).startsWith("0 done: 3000 bytes"));
    // 3000 bytes in blocks of 1000 reach the face as three patterns.
    ASSERT_EQ(host.patterns.size(), 3u);
    EXPECT_TRUE(Tool({"--port", port, "config", board_.root.file("/tmp/config.set")}).startsWith("0 done: 2140 bytes"));
    // The saved file must equal the first 2140 bytes of HWinfo.
    EXPECT_EQ(board_.root.read("/tmp/config.set"), QByteArray(reinterpret_cast<const char*>(&HWinfo), 2140));
}

TEST_F(PcLinkTool, OverTheUsbStandIn) {
    GadgetDrivers::InstallSimulation();
    auto usb = std::make_unique<CUSBComm>(&host);
    const QString node = board_.root.file("/dev/DDS200M");
    EXPECT_EQ(Tool({"--usb", "--node", node, "read", "903"}), "1.01.0712");
    EXPECT_TRUE(Tool({"--usb", "--node", node, "config", board_.root.file("/tmp/c.set")}).startsWith("0 done: 2140 bytes"));
    EXPECT_EQ(board_.root.read("/tmp/c.set").size(), 2140);
    // The fixture knows nothing of this transport, so it is stopped and destroyed here before its
    // drivers are removed.
    usb->Stop();
    usb.reset();
    GadgetDrivers::RemoveSimulation();
}

}  // namespace
