/*
 * Drives a Cmediaflash watcher through a fake HAL bus and checks what it copies, logs and
 * restarts, and what becomes of the marker folder. Tests lay out disks under a temporary root,
 * start the watcher, then send plug and unplug signals. Waits pass on a virtual clock, so the time
 * slept shows whether a handler ran or stayed idle, and the clock's sleep hook plays the
 * instrument program acting in the middle of a wait.
 */
#include "mediaflash/tests/WatcherFixture.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using Watcher = WatcherTest;

// The base gets withHal false, so the watcher finds no HAL service on its bus.
class WatcherWithoutHal : public WatcherTest {
protected:
    WatcherWithoutHal() : WatcherTest(false) {}
};

TEST_F(Watcher, ADiskThatIsClaimedWithinTheWaitIsLeftAlone) {
    PutSigned("sda");
    Start();
    // The instrument program claims the disk while the watcher waits.
    clock.onSleep = [&](int64_t) { QDir().mkpath(root.file(Cmediaflash::kMarker)); };
    // The hook is set before the plug because the slot's whole wait runs inside this call.
    Plug("sda");
    EXPECT_FALSE(root.exists("/home/update/ZKR7XXX"));
    EXPECT_EQ(Commands(), QByteArray());
    EXPECT_EQ(reboots, 0);
}

TEST_F(Watcher, AnUnclaimedDiskIsCopiedByteForByteAndTheBoardRestartsOnce) {
    PutSigned("sda");
    Start();
    Plug("sda");
    EXPECT_EQ(root.read("/home/update/ZKR7XXX"), Body());
    // Hidden and system entries are listed too, so a leftover temporary file would fail this.
    EXPECT_EQ(QDir(root.file("/home/update")).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{"ZKR7XXX"});
    EXPECT_EQ(Commands(), QByteArray("reboot\n"));
    EXPECT_EQ(reboots, 1);
    // The folder did not exist: it is made first.
    EXPECT_TRUE(Logged("not exists"));
    EXPECT_TRUE(Logged("creat dir: /home/update"));
}

TEST_F(Watcher, AFileOnlyInASubfolderIsNotCopied) {
    // The argument is pasted into the path, giving /media/sda/update/ZKR7XXX, one level below the
    // disk's own folder.
    PutSigned("sda/update");
    Start();
    Plug("sda");
    EXPECT_FALSE(root.exists("/home/update/ZKR7XXX"));
    EXPECT_EQ(reboots, 0);
}

TEST_F(Watcher, ALeftoverMarkerIsRemovedAtStart) {
    QDir().mkpath(root.file(Cmediaflash::kMarker));
    Start();
    EXPECT_FALSE(root.exists(Cmediaflash::kMarker));
}

TEST_F(Watcher, RemovingANonVolumeDeviceChangesNothing) {
    Start();
    // Made after Start, since start-up removes a marker it finds.
    QDir().mkpath(root.file(Cmediaflash::kMarker));
    ASSERT_TRUE(bus.Emit("removed", "/org/freedesktop/Hal/devices/usb_device_1d6b_2"));
    // This event causes no sleep to wait for, so the log line tells that the handler was reached.
    ASSERT_TRUE(FakeHalBus::WaitFor([&] { return Logged("usb_device="); }));
    EXPECT_TRUE(Logged("usb_device= pop---"));
    EXPECT_TRUE(root.exists(Cmediaflash::kMarker));
    EXPECT_EQ(clock.sleptMs(), 0);
}

TEST_F(Watcher, RemovingAVolumeDropsTheMarkerFiveSecondsLater) {
    Start();
    ASSERT_TRUE(bus.Plug("sda"));
    // The added handler's wait must be over first, so that the hook below samples the marker
    // during the removal's wait.
    ASSERT_TRUE(FakeHalBus::WaitFor([&] { return clock.sleptMs() >= Cmediaflash::kAddedWaitMs; }));
    QDir().mkpath(root.file(Cmediaflash::kMarker));
    bool markerDuringWait = false;
    clock.onSleep = [&](int64_t) { markerDuringWait = root.exists(Cmediaflash::kMarker); };
    ASSERT_TRUE(bus.Unplug("sda"));
    // The slept time adds up over both events: 10 s for the plug and 5 s for the removal, 15000 ms
    // in all.
    ASSERT_TRUE(FakeHalBus::WaitFor([&] { return clock.sleptMs() >= Cmediaflash::kAddedWaitMs + Cmediaflash::kRemovedWaitMs; }));
    EXPECT_TRUE(Logged("pop UPAN！ " + Udi("sda")));
    EXPECT_TRUE(markerDuringWait);
    EXPECT_FALSE(root.exists(Cmediaflash::kMarker));
}

TEST_F(Watcher, ADiskPluggedWhileAnEarlierRemovalWaitsKeepsItsClaim) {
    QDir().mkpath(root.file("/media/sda"));
    Start();
    // Disk A, claimed by the instrument program within the watcher's wait.
    clock.onSleep = [&](int64_t) { QDir().mkpath(root.file(Cmediaflash::kMarker)); };
    Plug("sda");
    // A is pulled: its folder goes and the instrument program drops its claim.
    QDir(root.file("/media/sda")).removeRecursively();
    QDir().rmdir(root.file(Cmediaflash::kMarker));
    // While the watcher's removal handler waits, disk B with an update comes
    // and the instrument program claims it.
    clock.onSleep = [&](int64_t) {
        PutSigned("sdb");
        QDir().mkpath(root.file(Cmediaflash::kMarker));
    };
    ASSERT_TRUE(bus.Unplug("sda"));
    ASSERT_TRUE(FakeHalBus::WaitFor([&] { return clock.sleptMs() >= Cmediaflash::kAddedWaitMs + Cmediaflash::kRemovedWaitMs; }));
    // Left in place, the hook would make the marker again during B's own wait and hide a claim
    // that was lost.
    clock.onSleep = nullptr;
    Plug("sdb");
    EXPECT_TRUE(root.exists(Cmediaflash::kMarker)) << "the claim on B was dropped";
    EXPECT_FALSE(root.exists("/home/update/ZKR7XXX"));
    EXPECT_EQ(Commands(), QByteArray());
    EXPECT_EQ(reboots, 0);
}

// What "/media" holds when a volume's removal has waited its 5 s.
struct MediaCase {
    // Becomes the last part of the test's name, where gtest takes just letters, digits and
    // underscores.
    const char* name;
    // A folder made directly under "/media" before the watcher starts.
    const char* entry;
    bool markerKept;
};

class RemovalBeside : public WatcherTest, public testing::WithParamInterface<MediaCase> {};

TEST_P(RemovalBeside, TheClaimStaysOnlyWhileAUsbDiskIsThere) {
    QDir().mkpath(root.file(QString("/media/") + GetParam().entry));
    Start();
    QDir().mkpath(root.file(Cmediaflash::kMarker));
    // No plug came before, so the removal's 5 s are the whole time slept.
    ASSERT_TRUE(bus.Emit("removed", Udi("sda")));
    ASSERT_TRUE(FakeHalBus::WaitFor([&] { return clock.sleptMs() >= Cmediaflash::kRemovedWaitMs; }));
    EXPECT_EQ(root.exists(Cmediaflash::kMarker), GetParam().markerKept);
}

// The volume removed is sda in each row. The internal mmcblk0p3 does not keep the claim alive,
// while the disk sdb and the partition sdc1 do.
const MediaCase kMedia[] = {
    {"only_the_internal_store", "mmcblk0p3", false},
    {"another_disk", "sdb", true},
    {"a_partition_of_another_disk", "sdc1", true},
};

INSTANTIATE_TEST_SUITE_P(Table, RemovalBeside, testing::ValuesIn(kMedia),
                         [](const testing::TestParamInfo<MediaCase>& info) { return std::string(info.param.name); });

TEST_F(Watcher, ANonVolumePathIsIgnored) {
    PutSigned("sda");
    Start();
    ASSERT_TRUE(bus.Emit("added", "/org/freedesktop/Hal/devices/storage_serial_1"));
    // Nothing is expected to happen, so there is no condition to wait for: the predicate stays
    // false and the events are given the full time limit.
    FakeHalBus::WaitFor([] { return false; }, 500);
    EXPECT_EQ(clock.sleptMs(), 0);
    EXPECT_EQ(reboots, 0);
}

TEST_F(WatcherWithoutHal, ADeviceInterfaceThatCannotBeOpenedIsReportedAndTheVolumeStillScanned) {
    PutSigned("sda");
    Start();
    // Called directly, as there is no HAL to send the signal; the wait and the copy are done when
    // it returns.
    watcher->slotDeviceAdded(Udi("sda"));
    EXPECT_TRUE(Logged("creat device err！"));
    EXPECT_EQ(clock.sleptMs(), Cmediaflash::kAddedWaitMs);
    EXPECT_EQ(root.read("/home/update/ZKR7XXX"), Body());
    EXPECT_EQ(reboots, 1);
}

TEST_F(WatcherWithoutHal, NoHalServiceIsReportedWithTheBusErrorAndTheWatcherIdles) {
    PutSigned("sda");
    Start();
    ASSERT_TRUE(Logged("not find QDBusInterface！"));
    QString line;
    for (const QString& l : lines())
        if (l.startsWith("not find QDBusInterface！")) line = l;
    // A line longer than the bare prefix carries the bus's error text after it.
    EXPECT_GT(line.size(), QString("not find QDBusInterface！ ").size()) << line.toStdString();
    // Nobody else's signal is taken for HAL's.
    QDBusConnection other = QDBusConnection::connectToBus(bus.address(), "intruder-nohal");
    QDBusMessage added = QDBusMessage::createSignal("/org/freedesktop/Hal/Manager", "org.freedesktop.Hal.Manager", "DeviceAdded");
    added << Udi("sda");
    other.send(added);
    FakeHalBus::WaitFor([] { return false; }, 300);
    EXPECT_EQ(clock.sleptMs(), 0);
    // Qt keeps a named connection until it is dropped by name, so it would otherwise outlive the
    // test.
    QDBusConnection::disconnectFromBus("intruder-nohal");
}

TEST_F(Watcher, ADeviceAddedFromAnotherClientStartsNothing) {
    PutSigned("sda");
    Start();
    QDBusConnection other = QDBusConnection::connectToBus(bus.address(), "intruder");
    ASSERT_TRUE(other.isConnected());
    // Path, interface and member match HAL's own signal; the sender is what differs.
    QDBusMessage added = QDBusMessage::createSignal("/org/freedesktop/Hal/Manager", "org.freedesktop.Hal.Manager", "DeviceAdded");
    added << Udi("sda");
    ASSERT_TRUE(other.send(added));
    FakeHalBus::WaitFor([] { return false; }, 500);
    EXPECT_EQ(clock.sleptMs(), 0);
    EXPECT_FALSE(root.exists("/home/update/ZKR7XXX"));
    // The same signal from HAL itself is heard.
    Plug("sda");
    // Shows that the earlier silence was due to the sender, and not to a watcher that hears
    // nothing.
    EXPECT_EQ(reboots, 1);
    QDBusConnection::disconnectFromBus("intruder");
}

}  // namespace
