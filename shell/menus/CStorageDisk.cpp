// The drive list of the storage menu, the sizes of a drive and the offer of
// a disk's update script.
#include "shell/menus/CStorage.h"

#include "Param/dialogs/CMessageBox.h"
#include "Param/menu/CMyFileList.h"
#include "core/record/StorePaths.h"
#include "core/record/UpdateSignature.h"
#include "platform/seams/CommandRunner.h"
#include "platform/seams/DiskSpace.h"
#include "platform/seams/Root.h"

#include <QDebug>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kMedia = "/media";
constexpr const char* kUsbStorage = "/proc/scsi/usb-storage";
constexpr const char* kScript = "update.kvs";
constexpr int kScriptDepth = 3;
constexpr int kConfirmMs = 600000;
constexpr int kDiskNoticeMs = 3000;
constexpr double kGigaInMega = 1000.0;

const char* const kConfirm =
    "Find the upgrade file, make sure the upgrade file is and models with horses. Upgrade Press the Enter key.\n"
    "发现升级文件，请确认升级文件是否和机型配匹。升级请按确定键。";
const char* const kUpgrading = "Upgrading ......\n升级中......";
const char* const kMoreScripts =
    "Find out more upgrades, the upgrade file to upgrade only one!\n发现多个升级，升级文件只能有一个才能升级！";

QString BoxTitle() { return QString::fromUtf8(*CLan::TStr(TXT_MESSAGE)); }

// A box with no buttons that soft key 1 or 2 closes early.
void Notice(const QString& text) { CMessageBox box(BoxTitle(), text, true, kDiskNoticeMs, "", ""); }

// Takes the board path of a script. A refusal is both logged and shown to the operator, so callers
// just stop on false.
bool Signed(const QString& script) {
    const UpdateSignature::Result r = UpdateSignature::VerifyFile(script.toStdString());
    if (r == UpdateSignature::kValid) return true;
    qDebug().noquote() << "update refused:" << CMyFileList::Shown(script) << UpdateSignature::Text(r);
    Notice(QString::fromUtf8(*CLan::TStr(TXT_FILE_ERROR)));
    return false;
}

// Without the USB storage driver no disk can be mounted: disk folders left
// over from an earlier run go, but only empty ones that are not mount points.
void RemoveStaleDisks() {
    const std::string media = Root::Path(kMedia);
    struct stat parent;
    // Gives the device number of the media folder itself, against which each entry is compared
    // below. Without that folder there is nothing to clear.
    if (::lstat(media.c_str(), &parent) != 0) return;
    const QFileInfoList entries = QDir(QString::fromStdString(media))
                                      .entryInfoList({"sd*"}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo& e : entries) {
        const QByteArray path = QFile::encodeName(e.absoluteFilePath());
        struct stat st;
        // A mounted disk has another device number than the folder that holds its mount point, so
        // a differing st_dev marks an entry to leave alone. lstat keeps a link from being
        // followed.
        if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_dev != parent.st_dev) continue;
        ::rmdir(path.constData());
    }
    CommandRunner::SyncFileSystems();
}

}  // namespace

// Works in units of 10^6 bytes and shows used/total, in GB only above 1000 MB. With 8000 MB in all
// and 6000 free the text is "2.000/8.000GB"; with 500 and 200 it is "300/500MB".
void GetDiskInfo(SDiscDescribe* disk) {
    DiskSpace::Space space;
    DiskSpace::Query(disk->path.toStdString(), space);
    const double total = double(space.total) / 1e6;
    const double free = double(space.free) / 1e6;
    if (total > kGigaInMega)
        disk->info = QString::asprintf("%0.3f/%0.3fGB", (total - free) / kGigaInMega, total / kGigaInMega);
    else
        disk->info = QString::asprintf("%0.0f/%0.0fMB", total - free, total);
    disk->total = total;
    disk->free = free;
}

// Builds the new list aside, store first and then the disks in name order, and puts it into drive
// in one step once it is complete.
QString CStorage::updateUSB(QString, bool offer) {
    static QList<SDiscDescribe> TempDevice;
    TempDevice.clear();
    SDiscDescribe store;
    store.name = "C:";
    store.path = StorePaths::UserStore;
    GetDiskInfo(&store);
    TempDevice.append(store);
    const QString storeHost = Root::Path(store.path);
    if (!QFileInfo(storeHost).isDir()) QDir().mkpath(storeHost);

    QString last;
    // Disk folders are listed only while the USB storage driver's entry exists; otherwise
    // leftovers are cleared away.
    if (QFileInfo::exists(Root::Path(QString(kUsbStorage)))) {
        const QFileInfoList disks =
            QDir(Root::Path(QString(kMedia)))
                .entryInfoList({"sd*"}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo& e : disks) {
            SDiscDescribe disk;
            // The letter follows from the entries so far: with only the store listed it is 'C' +
            // 1, so "D:", then "E:". A folder skipped below uses up no letter.
            disk.name = QString("%1:").arg(QChar('C' + TempDevice.size()));
            disk.path = Root::BoardPath(e.absoluteFilePath());
            GetDiskInfo(&disk);
            // Total and free space both equal to the store's are taken to mean that the folder
            // lies on the store's own file system, with no disk mounted there.
            if (disk.total == store.total && disk.free == store.free) continue;
            TempDevice.append(disk);
            last = disk.path;
        }
    } else {
        RemoveStaleDisks();
    }

    // Back in the drive list, which is titled by the store as it opens.
    if (m_drive >= TempDevice.size()) {
        // If drive 2 was open and only two entries remain, index 2 is past the end, so the menu
        // returns to the store's row.
        m_drive = 0;
        m_cursor = 0;
        m_title = store.name;
        m_directory.clear();
    }
    drive = TempDevice;
    update();
    if (drive.size() == 1) return QString();
    // Runs after drive is replaced, because its boxes can stay open for minutes and the list must
    // already be right by then.
    if (offer) OfferUpdate(last);
    return last;
}

// Goes ahead only when exactly one script is found within kScriptDepth levels: none ends silently,
// several end with a notice. The signature is checked before the operator is asked and again just
// before the run.
void CStorage::OfferUpdate(const QString& disk) {
    if (disk.isEmpty()) return;
    QList<QFileInfo> found;
    CMyFileList(disk, kScript, found, kScriptDepth, FileFilter());
    CMyFileList::test(found);
    if (found.size() > 1) {
        Notice(QString::fromUtf8(kMoreScripts));
        return;
    }
    if (found.size() != 1) return;
    const QString script = Root::BoardPath(found.front().absoluteFilePath());
    if (!Signed(script)) return;
    bool ok = false;
    {
        CMessageBox box(BoxTitle(), QString::fromUtf8(kConfirm), true, kConfirmMs, *CLan::TStr(TXT_OK),
                        *CLan::TStr(TXT_CANCEL));
        // The answer is read while the box exists; the block then removes the box before the next
        // notice is shown.
        ok = box.IsOk();
    }
    qDebug("curr selOK : %d ", int(ok));
    if (!ok) return;
    // Shown ahead of the second signature check, so that no box stands between that check and the
    // run.
    Notice(QString::fromUtf8(kUpgrading));
    // The disk may have changed while the boxes were open.
    if (!Signed(script)) return;
    CommandRunner::Run({"sh", script.toStdString()});
}
