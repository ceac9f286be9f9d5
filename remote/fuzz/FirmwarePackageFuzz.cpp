// The firmware package reader on any bytes: as a gzip stream, and the bytes
// themselves as a tar archive. A member it lists always lies in the folder.
#include "remote/pclink/FirmwarePackage.h"

#include <QStringList>

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    QByteArray tar;
    FirmwarePackage::Gunzip(bytes, tar);
    std::vector<FirmwarePackage::Member> members;
    for (const QByteArray* archive : {&bytes, static_cast<const QByteArray*>(&tar)}) {
        if (FirmwarePackage::Members(*archive, "ZKR7300B-upd", members) != FirmwarePackage::kUnpacked) continue;
        for (const FirmwarePackage::Member& m : members) {
            const QStringList parts = m.path.split('/');
            if (parts.first() != "ZKR7300B-upd" || parts.contains("..") || parts.contains("") || parts.contains("."))
                std::abort();
            if (m.offset < 0 || m.size < 0 || m.offset + m.size > archive->size()) std::abort();
        }
    }
    return 0;
}
