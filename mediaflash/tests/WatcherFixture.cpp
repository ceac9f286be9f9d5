/*
 * Sets up and takes down what a watcher test needs. The constructor installs the virtual clock,
 * the log collector, the reboot effect and the key; Start then creates the watcher and Plug sends
 * it a disk. Clock, message handler and effect are process-wide, so fixtures must not overlap.
 */
#include "mediaflash/tests/WatcherFixture.h"

#include <QDir>

namespace {

// Global because Qt's message handler is a plain function with no way to reach the fixture.
QStringList gLines;

void Collect(QtMsgType, const QMessageLogContext&, const QString& text) { gLines << text; }

}  // namespace

WatcherTest::WatcherTest(bool withHal) : bus(withHal) {
    Clock::Install(&clock);
    gLines.clear();
    qInstallMessageHandler(Collect);
    CommandRunner::SetEffect(CommandRunner::kReboot, [this](const CommandRunner::Args&) {
        ++reboots;
        return 0;
    });
    QDir().mkpath(root.file("/media"));
    QDir().mkpath(root.file("/home/root"));
    UpdateKeys::Get().Install(root);
}

WatcherTest::~WatcherTest() {
    // The watcher goes first, while its clock and effect are still installed.
    watcher.reset();
    CommandRunner::SetEffect(CommandRunner::kReboot, nullptr);
    qInstallMessageHandler(nullptr);
    Clock::Install(nullptr);
}

const QByteArray& WatcherTest::Body() {
    static const QByteArray body = [] {
        QByteArray b;
        // The second term makes neighbouring 256-byte blocks differ: byte 0 is 0, byte 256 is 1792
        // + 1, stored as 1.
        for (int i = 0; i < 300000; ++i) b.append(char(i * 7 + i / 256));
        return b;
    }();
    return body;
}

QStringList WatcherTest::lines() const { return gLines; }

void WatcherTest::PutSigned(const QString& disk, const QString& name, const QByteArray& body) {
    root.write("/media/" + disk + "/" + name, body);
    root.write("/media/" + disk + "/" + name + ".sig", UpdateKeys::Get().Sign(body));
}

void WatcherTest::Start() {
    ASSERT_TRUE(bus.running());
    watcher = std::make_unique<Cmediaflash>();
}

void WatcherTest::Plug(const QString& disk) {
    const int64_t before = clock.sleptMs();
    ASSERT_TRUE(bus.Plug(disk));
    // The slot sleeps 10 s on the virtual clock and runs to its end before the
    // event loop returns.
    ASSERT_TRUE(FakeHalBus::WaitFor([&] { return clock.sleptMs() >= before + Cmediaflash::kAddedWaitMs; }));
}

bool WatcherTest::Logged(const QString& start) const {
    for (const QString& line : gLines)
        if (line.startsWith(start)) return true;
    return false;
}
