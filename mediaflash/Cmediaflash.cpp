#include "mediaflash/Cmediaflash.h"

#include "mediaflash/UpdateCopy.h"
#include "platform/seams/Clock.h"
#include "platform/seams/CommandRunner.h"
#include "platform/seams/Hal.h"
#include "platform/seams/Root.h"
#include "platform/seams/SystemBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDebug>
#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

bool Exists(const char* boardPath) {
    struct stat st;
    return ::lstat(Root::Path(boardPath).c_str(), &st) == 0;
}

// Removes the marker folder; a sync makes the removal stick.
void RemoveMarker() {
    if (::rmdir(Root::Path(Cmediaflash::kMarker).c_str()) == 0) ::sync();
}

std::vector<std::string> List(int dirFd) {
    std::vector<std::string> names;
    const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) return names;
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return names;
    }
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

// The entries of a disk folder named like the update file: the regular files,
// and the first entry of another kind (a link, a folder), which is refused
// aloud when no regular one is there.
struct UpdateEntries {
    std::vector<std::string> regular;
    std::string other;
};

UpdateEntries UpdateFiles(int diskFd) {
    UpdateEntries found;
    for (const std::string& name : List(diskFd)) {
        if (::strcasecmp(name.c_str(), UpdateCopy::kName) != 0) continue;
        struct stat st;
        const bool regular = ::fstatat(diskFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
        if (regular) found.regular.push_back(name);
        else if (found.other.empty()) found.other = name;
    }
    return found;
}

// Every refusal says so in one line.
void Refused(const UpdateCopy::Outcome& outcome) {
    qDebug().noquote() << "update refused:" << QString::fromStdString(UpdateCopy::Text(outcome));
}

// The USB-disk entries "/media/sd*" of the open media folder, in name order
// without regard to case.
std::vector<std::string> Disks(int mediaFd) {
    std::vector<std::string> disks;
    for (const std::string& name : List(mediaFd))
        if (name.compare(0, 2, "sd") == 0) disks.push_back(name);
    std::sort(disks.begin(), disks.end(),
              [](const std::string& a, const std::string& b) { return ::strcasecmp(a.c_str(), b.c_str()) < 0; });
    return disks;
}

bool AnyDisk() {
    const int mediaFd = ::open(Root::Path(Cmediaflash::kMedia).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (mediaFd < 0) return false;
    const bool any = !Disks(mediaFd).empty();
    ::close(mediaFd);
    return any;
}

}  // namespace

Cmediaflash::Cmediaflash() {
    QDBusConnection bus = SystemBus::Connection();
    m_hal = new QDBusInterface(Hal::kService, Hal::kManager, Hal::kManagerIface, bus, this);
    if (!m_hal->isValid()) {
        const QDBusError error = bus.lastError().isValid() ? bus.lastError() : m_hal->lastError();
        qDebug().noquote() << "not find QDBusInterface！" << error.message();
    }
    if (Exists(kMarker)) RemoveMarker();
    // Bound to the service name: only the owner of the HAL name is heard.
    connect(m_hal, SIGNAL(DeviceAdded(QString)), this, SLOT(slotDeviceAdded(QString)));
    connect(m_hal, SIGNAL(DeviceRemoved(QString)), this, SLOT(slotDeviceRemoved(QString)));
    // One round trip to the bus: the subscriptions above are in place once it
    // answers, so a disk plugged after the line below is heard.
    if (QDBusConnectionInterface* daemon = bus.interface()) daemon->isServiceRegistered(Hal::kService);
    qDebug().noquote() << "watching for USB disks";
}

void Cmediaflash::slotDeviceAdded(QString udi) {
    QDBusInterface device(Hal::kService, udi, Hal::kDeviceIface, SystemBus::Connection());
    if (!device.isValid()) qDebug().noquote() << "creat device err！";
    if (!device.path().contains(Hal::kVolume)) return;
    Clock::SleepMs(kAddedWaitMs);
    if (Exists(kMarker)) return;
    Scan();
}

void Cmediaflash::slotDeviceRemoved(QString udi) {
    if (!udi.contains(Hal::kVolume)) {
        qDebug().noquote() << "usb_device=" << "pop---";
        return;
    }
    qDebug().noquote() << "pop UPAN！" << udi;
    Clock::SleepMs(kRemovedWaitMs);
    // A disk plugged while this removal waited may be the one the instrument
    // program holds now: its claim stays until the last disk is gone.
    if (Exists(kMarker) && !AnyDisk()) RemoveMarker();
}

void Cmediaflash::Scan() {
    const int mediaFd = ::open(Root::Path(kMedia).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (mediaFd < 0) return;
    for (const std::string& disk : Disks(mediaFd)) {
        // A real folder only: a link named like a disk is not followed.
        const int diskFd = ::openat(mediaFd, disk.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (diskFd < 0) continue;
        const UpdateEntries found = UpdateFiles(diskFd);
        if (found.regular.empty() && !found.other.empty()) {
            ::close(diskFd);
            Refused({UpdateCopy::kNotRegular});
            break;
        }
        if (found.regular.size() != 1) {
            ::close(diskFd);
            // Two names that differ only in case: which one is meant is unknown.
            if (found.regular.size() > 1) Refused({UpdateCopy::kSeveral});
            continue;
        }
        const QString folder = Root::Path(QString(UpdateCopy::kFolder));
        if (!Exists(UpdateCopy::kFolder)) {
            qDebug().noquote() << "not exists";
            if (::mkdir(folder.toUtf8().constData(), 0755) == 0)
                qDebug().noquote() << "creat dir:" << UpdateCopy::kFolder;
        }
        const UpdateCopy::Outcome outcome = UpdateCopy::Install(diskFd, found.regular.front());
        ::close(diskFd);
        if (outcome.result != UpdateCopy::kInstalled) {
            Refused(outcome);
            break;
        }
        CommandRunner::Run({"reboot"});
    }
    ::close(mediaFd);
}
