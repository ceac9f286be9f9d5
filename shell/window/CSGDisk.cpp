// The main window's USB-disk slots: HAL announces a disk volume, the
// storage menu lists it, and the claim marker tells the update watcher.
#include "shell/window/CSG.h"

#include "core/state/CSysParam.h"
#include "platform/seams/Clock.h"
#include "platform/seams/CommandRunner.h"
#include "platform/seams/Hal.h"
#include "platform/seams/Root.h"
#include "platform/seams/SystemBus.h"
#include "shell/menus/CStorage.h"

#include <QDBusInterface>
#include <QDebug>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kTries = 4;
constexpr int kWaitMs = 1000;

// lstat looks at the marker itself and follows no symbolic link; a failed call of any kind counts
// as no marker.
bool MarkerExists() {
    struct stat st;
    return ::lstat(Root::Path(Hal::kClaimMarker).c_str(), &st) == 0;
}

// The cast gives null until the storage menu is made, and the empty string returned then reads as
// no disk.
QString ListDisks(bool offer) {
    auto* storage = dynamic_cast<CStorage*>(SysParam.pStorage);
    return storage ? storage->updateUSB(QString(), offer) : QString();
}

}  // namespace

void CSG::slotDeviceAdded(QString udi) {
    QDBusInterface device(Hal::kService, udi, Hal::kDeviceIface, SystemBus::Connection());
    if (!device.isValid()) qDebug().noquote() << "creat device err！";
    if (!device.path().contains(Hal::kVolume)) return;
    USBdev.clear();
    // Each try sleeps a second before listing, so a volume that never appears blocks this slot for
    // about four seconds; the first non-empty result ends the loop.
    for (int i = 0; i < kTries && USBdev.isEmpty(); ++i) {
        Clock::SleepMs(kWaitMs);
        USBdev = ListDisks(true);
        update();
    }
    if (!USBdev.isEmpty() && !MarkerExists()) ::mkdir(Root::Path(Hal::kClaimMarker).c_str(), 0755);
    CommandRunner::SyncFileSystems();
}

void CSG::slotDeviceRemoved(QString udi) {
    if (!udi.contains(Hal::kVolume)) return;
    Clock::SleepMs(kWaitMs);
    // USBdev still names the disk listed before the removal, so this test must come before the new
    // listing below overwrites it.
    if (!USBdev.isEmpty() && MarkerExists()) {
        ::rmdir(Root::Path(Hal::kClaimMarker).c_str());
        CommandRunner::SyncFileSystems();
    }
    // Lists again instead of just clearing, so USBdev follows whatever the storage menu still
    // finds.
    USBdev = ListDisks(false);
    update();
}

// The first housekeeping tick: the disk that was there at power-up.
QString CSG::FindUsbDisk() { return ListDisks(false); }

void CSG::OfferDiskUpdate() {
    if (auto* storage = dynamic_cast<CStorage*>(SysParam.pStorage)) storage->OfferUpdate(USBdev);
}
