// USB disks in the running main window: HAL's volume signals on the private
// bus, the disk-claim marker, the first tick's disk, and the offer of a
// disk's update script, which runs only with a valid signature.
#include "platform/seams/Hal.h"
#include "shell/tests/StorageFixture.h"
#include "testsupport/FakeHalBus.h"
#include "testsupport/UpdateKeys.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <memory>

namespace {

const QByteArray kScript = "#!/bin/sh\necho update\n";
const QString kConfirmBox =
    "Message|Find the upgrade file, make sure the upgrade file is and models with horses. Upgrade Press the Enter "
    "key.\n发现升级文件，请确认升级文件是否和机型配匹。升级请按确定键。|";
const QString kUpgradingBox = "Message|Upgrading ......\n升级中......|";
const QString kMoreBox = "Message|Find out more upgrades, the upgrade file to upgrade only one!\n发现多个升级，升级文件只能有一个才能升级！|";

class DiskTest : public StorageTest {
protected:
    // The keys and the bus have to be in place before the window starts, because the window looks
    // for both on its own.
    void BeforeStart() override {
        UpdateKeys::Get().Install(board.root);
        bus = std::make_unique<FakeHalBus>();
        ASSERT_TRUE(bus->running());
    }
    void TearDown() override {
        // The base tears down first, so the bus outlives everything that the base stops.
        StorageTest::TearDown();
        bus.reset();
    }
public:
    // Puts a script on the board and, unless sign is false, its signature beside it under the same
    // name plus ".sig". It is public because the layout functions below call it through a DiskTest
    // reference, which a derived test class may not do with a protected member.
    void Script(const QString& boardPath, const QByteArray& body = kScript, bool sign = true) const {
        Put(boardPath, body);
        if (sign) Put(boardPath + ".sig", UpdateKeys::Get().Sign(body));
    }

protected:
    bool Marker() const { return board.root.exists(Hal::kClaimMarker); }
    // The update offer on disk sda1, its boxes answered.
    void Offer(std::deque<Answer> answers) {
        WithBoxes(std::move(answers), [&] { Storage()->updateUSB("", true); });
    }
    QStringList Sh() const { return Ran("sh"); }

    std::unique_ptr<FakeHalBus> bus;
};

TEST_F(DiskTest, PluggingClaimsTheDiskAndUnpluggingReleasesIt) {
    Disk("sda1");
    ASSERT_TRUE(bus->Plug("sda1"));
    ASSERT_TRUE(FakeHalBus::WaitFor([] { return !CSG::USBdev.isEmpty(); }));
    EXPECT_EQ(CSG::USBdev, "/media/sda1");
    EXPECT_TRUE(Marker());
    ASSERT_EQ(CStorage::drive.size(), 2);
    EXPECT_EQ(CStorage::drive[1].name, "D:");

    // The folder goes before the signal, so the disk is already gone when the window hears of the
    // removal.
    QDir(board.root.file("/media/sda1")).removeRecursively();
    ASSERT_TRUE(bus->Unplug("sda1"));
    ASSERT_TRUE(FakeHalBus::WaitFor([&] { return !Marker(); }));
    EXPECT_TRUE(FakeHalBus::WaitFor([] { return CSG::USBdev.isEmpty() && CStorage::drive.size() == 1; }));
}

// Back in the drive list, the path names the store again.
TEST_F(DiskTest, ADiskPulledWhileItsFilesShowLeavesThePathOfTheStore) {
    Disk("sda1");
    Put("/media/sda1/x.bsv");
    ASSERT_TRUE(bus->Plug("sda1"));
    ASSERT_TRUE(FakeHalBus::WaitFor([] { return !CSG::USBdev.isEmpty(); }));
    Open();
    // Entry 0 of the drive list is the store and entry 1 the disk, so one step down and OK open
    // D:.
    Key(KEY_KNOB_DOWN);
    Key(KEY_OK);
    Settle();
    ASSERT_EQ(Storage()->PathText().toStdString(), "D:/");
    QDir(board.root.file("/media/sda1")).removeRecursively();
    ASSERT_TRUE(bus->Unplug("sda1"));
    ASSERT_TRUE(FakeHalBus::WaitFor([] { return CSG::USBdev.isEmpty() && CStorage::drive.size() == 1; }));
    Settle();
    EXPECT_TRUE(Storage()->IsTopView());
    EXPECT_EQ(Storage()->PathText().toStdString(), "C:/");
}

TEST_F(DiskTest, AVolumeThatNeverMountsLeavesNoPathAndNoMarker) {
    const int64_t before = Now();
    ASSERT_TRUE(bus->Emit("added", FakeHalBus::VolumeUdi("sda1")));
    // The disk's folder is never made, so each try fails. The further 300 ms, spent on a condition
    // that is never true, let the last try finish before the results are read.
    FakeHalBus::WaitFor([&] { return Now() - before >= 4000; });
    FakeHalBus::WaitFor([] { return false; }, 300);
    EXPECT_GE(Now() - before, 4000) << "four tries a second apart";
    EXPECT_TRUE(CSG::USBdev.isEmpty());
    EXPECT_FALSE(Marker());
}

TEST_F(DiskTest, OnlyVolumesFromTheHalServiceAreHeard) {
    Disk("sda1");
    ASSERT_TRUE(bus->Emit("added", "/org/freedesktop/Hal/devices/storage_serial_1"));
    // This connection sends the same path, interface, member and argument as the real signal; only
    // the sender on the bus differs, so the sender alone must decide.
    QDBusConnection other = QDBusConnection::connectToBus(bus->address(), "storage-intruder");
    ASSERT_TRUE(other.isConnected());
    QDBusMessage added = QDBusMessage::createSignal(Hal::kManager, Hal::kManagerIface, "DeviceAdded");
    added << FakeHalBus::VolumeUdi("sda1");
    ASSERT_TRUE(other.send(added));
    // A condition that is never true makes this a fixed wait, which gives a wrongly accepted
    // signal time to take effect before its absence is checked.
    FakeHalBus::WaitFor([] { return false; }, 500);
    EXPECT_TRUE(CSG::USBdev.isEmpty());
    EXPECT_FALSE(Marker());

    // Removing a non-volume device leaves the marker of a claimed disk.
    ASSERT_TRUE(bus->Plug("sda1"));
    ASSERT_TRUE(FakeHalBus::WaitFor([&] { return Marker(); }));
    ASSERT_TRUE(bus->Emit("removed", "/org/freedesktop/Hal/devices/usb_device_1"));
    QDBusMessage removed = QDBusMessage::createSignal(Hal::kManager, Hal::kManagerIface, "DeviceRemoved");
    removed << FakeHalBus::VolumeUdi("sda1");
    ASSERT_TRUE(other.send(removed));
    FakeHalBus::WaitFor([] { return false; }, 500);
    EXPECT_TRUE(Marker());
    EXPECT_EQ(CSG::USBdev, "/media/sda1");
    // Qt keeps connections by name for the whole process, so the name is released here for later
    // use.
    QDBusConnection::disconnectFromBus("storage-intruder");
}

TEST_F(DiskTest, OneSignedScriptRunsAfterOkAndTheUpgradingBox) {
    Disk("sda1");
    Script("/media/sda1/update.kvs");
    Offer({Press(KEY_F1), Wait(3000)});
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_TRUE(boxes[0].startsWith(kConfirmBox)) << boxes[0].toStdString();
    EXPECT_EQ(boxes[1], kUpgradingBox);
    EXPECT_EQ(Sh(), QStringList{"sh /media/sda1/update.kvs"});
    // commandsAtBox[1] is the number of commands already run when the second box came up, so this
    // looks only at what ran before the upgrading box.
    EXPECT_FALSE(Commands().mid(0, commandsAtBox[1]).join("\n").contains("sh /media")) << "not before the box";
    EXPECT_TRUE(Logged("curr selOK : 1"));
}

TEST_F(DiskTest, CancelOrNoAnswerRunsNothing) {
    Disk("sda1");
    Script("/media/sda1/update.kvs");
    Offer({Press(KEY_F2)});
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_TRUE(Logged("curr selOK : 0"));
    // Ten minutes without a key must count as a refusal. The box list is not cleared between the
    // two offers, hence 2 in all.
    Offer({Wait(600000)});
    EXPECT_EQ(boxes.size(), 2);
    EXPECT_TRUE(Logged("curr selOK : 0"));
    EXPECT_EQ(Sh(), QStringList());
}

TEST_F(DiskTest, ScriptsThatAreNotOneValidlySignedFileRunNothing) {
    // Each case lays out a disk and names the single box it must produce in place of the
    // confirmation. Both scripts of the first case are validly signed, so their number alone
    // refuses them; the second also shows that the search enters subfolders and ignores case. In
    // the altered case the second Put replaces only the script, leaving a signature made for the
    // old bytes.
    const struct {
        const char* what;
        std::function<void(DiskTest&)> layout;
        QString box;
    } cases[] = {
        {"two scripts", [](DiskTest& t) { t.Script("/media/sda1/update.kvs"); t.Script("/media/sda1/sub/UPDATE.KVS"); },
         kMoreBox},
        {"no signature", [](DiskTest& t) { t.Script("/media/sda1/update.kvs", kScript, false); }, FileErrorBox()},
        {"an altered script",
         [](DiskTest& t) {
             t.Script("/media/sda1/update.kvs");
             t.Put("/media/sda1/update.kvs", kScript + "reboot\n");
         },
         FileErrorBox()},
        {"signed by another key",
         [](DiskTest& t) {
             t.Put("/media/sda1/update.kvs", kScript);
             t.Put("/media/sda1/update.kvs.sig", UpdateKeys::Get().Sign(kScript, UpdateKeys::kOther));
         },
         FileErrorBox()},
    };
    for (const auto& c : cases) {
        // The disk is emptied for each case; a script left over from the case before would turn
        // the next one into the two-script case.
        QDir(board.root.file("/media/sda1")).removeRecursively();
        Disk("sda1");
        c.layout(*this);
        boxes.clear();
        Offer({Wait(3000)});
        EXPECT_EQ(boxes, QStringList{c.box}) << c.what;
        EXPECT_EQ(Sh(), QStringList()) << c.what;
    }
}

TEST_F(DiskTest, AScriptChangedWhileTheBoxesShowIsNotRun) {
    Disk("sda1");
    Script("/media/sda1/update.kvs");
    // The script passes its check before the confirmation, then changes as F1 is pressed, while
    // its signature stays. The third box shows that the bytes are checked again after the
    // upgrading box, just before they would run.
    Offer({Press(KEY_F1, [&] { Put("/media/sda1/update.kvs", kScript + "rm -rf /\n"); }), Wait(3000), Wait(3000)});
    ASSERT_EQ(boxes.size(), 3);
    EXPECT_EQ(boxes[2], FileErrorBox());
    EXPECT_EQ(Sh(), QStringList());
}

// Has the disk and its signed script in place before the window starts, and no volume signal is
// ever sent, so only the start-up's own search can find them.
class DiskAtStartTest : public DiskTest {
protected:
    void BeforeStart() override {
        DiskTest::BeforeStart();
        Disk("sda1");
        Script("/media/sda1/update.kvs");
    }
    // The start-up's first housekeeping tick makes the offer.
    void SetUp() override {
        // The offer comes up inside the base SetUp, so the answers must be queued around that
        // call; a test body would be too late to press anything.
        WithBoxes({Press(KEY_F1), Wait(3000)}, [&] { DiskTest::SetUp(); });
    }
};

TEST_F(DiskAtStartTest, TheFirstTickFindsTheDiskAndOffersItsScriptWithoutClaimingIt) {
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[1], kUpgradingBox);
    EXPECT_EQ(CSG::USBdev, "/media/sda1");
    EXPECT_EQ(Sh(), QStringList{"sh /media/sda1/update.kvs"});
    // The marker belongs to disks announced by a volume signal; a disk found by the first tick
    // sets the path but leaves no claim.
    EXPECT_FALSE(Marker());
}

}  // namespace
