/*
 * Answers a size query from the first place that knows the path: the source set by SetSource, then
 * in the simulation a disk's size file or its defaults, then statfs on the mapped path.
 */
#include "platform/seams/DiskSpace.h"

#include "platform/seams/RegularFile.h"
#include "platform/seams/Root.h"

#include <QByteArray>
#include <QList>
#include <sys/vfs.h>

namespace DiskSpace {
namespace {

Source gSource;

// "sdX" of a path inside "/media/sdX", else empty.
std::string SimDisk(const std::string& boardPath) {
    static const std::string media = "/media/sd";
    if (boardPath.compare(0, media.size(), media) != 0) return std::string();
    // The search starts behind "/media/sd": for "/media/sda/x" end is 10 and substr(7, 3) gives
    // "sda", while a bare "/media/sd" leaves "sd", too short for a disk.
    const size_t end = boardPath.find('/', media.size());
    const std::string name = boardPath.substr(7, end == std::string::npos ? std::string::npos : end - 7);
    return name.size() > 2 ? name : std::string();
}

bool SimSizes(const std::string& disk, Space& out) {
    // These defaults stand unless the file holds exactly two numbers that both parse.
    out = {kSimTotal, kSimFree};
    QByteArray text;
    if (!RegularFile::Read(Root::Path(std::string(kSimDisks) + disk), 64, text)) return true;
    const QList<QByteArray> numbers = text.simplified().split(' ');
    if (numbers.size() != 2) return true;
    bool okTotal = false, okFree = false;
    const uint64_t total = numbers[0].toULongLong(&okTotal), free = numbers[1].toULongLong(&okFree);
    if (okTotal && okFree) out = {total, free};
    return true;
}

}  // namespace

bool Query(const std::string& boardPath, Space& out) {
    out = {};
    if (gSource && gSource(boardPath, out)) return true;
    // A source that declined may already have written to out.
    out = {};
    if (Root::Simulated()) {
        const std::string disk = SimDisk(boardPath);
        if (!disk.empty()) return SimSizes(disk, out);
    }
    struct statfs st;
    if (::statfs(Root::Path(boardPath).c_str(), &st) != 0) return false;
    // Widened before multiplying, so 32-bit fields cannot wrap the product.
    out.total = uint64_t(st.f_bsize) * uint64_t(st.f_blocks);
    out.free = uint64_t(st.f_bsize) * uint64_t(st.f_bfree);
    return true;
}

void SetSource(Source source) { gSource = std::move(source); }

}  // namespace DiskSpace
