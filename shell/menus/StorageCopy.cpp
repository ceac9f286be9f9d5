/*
 * Copies a file chunk by chunk into a writer that is committed only after the whole source has
 * been read. Each failure returns before Commit, while Source closes the descriptor and unique_ptr
 * frees the buffer.
 */
#include "shell/menus/StorageCopy.h"

#include "platform/seams/RegularFile.h"
#include "platform/seams/SafeFile.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace StorageCopy {
namespace {

constexpr mode_t kMode = 0644;

class Source {
public:
    explicit Source(const QString& host) : fd_(RegularFile::Open(QFile::encodeName(host).toStdString())) {}
    ~Source() {
        if (fd_ >= 0) ::close(fd_);
    }
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

ssize_t ReadSome(int fd, char* buf, size_t n) {
    ssize_t got;
    // A read interrupted by a signal is repeated; otherwise Copy would take its -1 for a failure.
    do got = ::read(fd, buf, n);
    while (got < 0 && errno == EINTR);
    return got;
}

}  // namespace

bool Copy(const QString& sourceHost, const QString& targetHost, const Progress& progress) {
    Source in(sourceHost);
    struct stat st;
    if (in.fd() < 0 || ::fstat(in.fd(), &st) != 0) return false;
    SafeFile::Writer out;
    if (out.Open(QFile::encodeName(targetHost).toStdString(), kMode) != SafeFile::kDone) return false;
    // The size is taken once, so bytes appended during the copy are left out. With size 0 the loop
    // is skipped, progress isn't called and an empty file is committed.
    const int64_t size = st.st_size;
    std::unique_ptr<char[]> buf(new char[kChunk]);
    for (int64_t remaining = size; remaining > 0;) {
        if (progress) progress(size, remaining);
        const ssize_t got = ReadSome(in.fd(), buf.get(), size_t(std::min(remaining, kChunk)));
        // Ended early or failed: the source is not copied whole.
        if (got <= 0 || !out.Append(buf.get(), size_t(got))) return false;
        remaining -= got;
    }
    return out.Commit(false) == SafeFile::kDone;
}

}  // namespace StorageCopy
