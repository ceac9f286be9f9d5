#pragma once
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

// The firmware package of the PC link: a gzip-compressed tar archive whose
// members all lie in one folder. Every member is checked before anything is
// written: only regular files and folders inside that folder, no absolute
// name, no "..", no link, device or FIFO. Unpacking writes only into the
// folder, which it makes afresh.
namespace FirmwarePackage {

enum Result {
    kUnpacked = 0,
    kNotGzip,         // not a whole gzip stream, or larger than kMaxBytes unpacked
    kNotTar,          // a header with a wrong checksum, a truncated member
    kRefusedMember,   // a member outside the folder, a link, a device, ...
    kWriteFailed,
};

constexpr int64_t kMaxBytes = int64_t(256) << 20;

struct Member {
    QString path;  // relative to the folder's parent, e.g. "ZKR7300B-upd/update.kvs"
    bool folder = false;
    qint64 offset = 0;  // of the data in the unpacked archive
    qint64 size = 0;
};

// The unpacked bytes of a gzip stream; false when it is not one whole
// stream or unpacks to more than kMaxBytes.
bool Gunzip(const QByteArray& gz, QByteArray& out);
// The members of a tar archive, checked against the folder.
Result Members(const QByteArray& tar, const QString& folder, std::vector<Member>& out);
// Unpacks the package at the host path gzPath into hostParent + "/" + folder.
Result Unpack(const QString& gzPath, const QString& hostParent, const QString& folder);

}  // namespace FirmwarePackage
