/*
 * Opens first and judges the descriptor afterwards, so what is checked is the very file that is
 * read, even if the path is replaced in between. The QFile and byte-array forms both build on the
 * descriptor form.
 */
#include "platform/seams/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RegularFile {

int Open(const std::string& hostPath) {
    const int fd = ::open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    const int flags = fcntl(fd, F_GETFL);
    // O_NONBLOCK serves the open alone; it is cleared here.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

bool Open(QFile& f, const QString& hostPath) {
    const int fd = Open(std::string(QFile::encodeName(hostPath).constData()));
    if (fd < 0) return false;
    if (f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return true;
    ::close(fd);
    return false;
}

bool Read(const std::string& hostPath, size_t maxBytes, QByteArray& out) {
    out.clear();
    const int fd = Open(hostPath);
    if (fd < 0) return false;
    bool ok = true;
    char buf[4096];
    while (size_t(out.size()) < maxBytes) {
        // With maxBytes 5000, a full first read takes 4096 bytes and the next asks for 904.
        const size_t want = std::min(sizeof buf, maxBytes - size_t(out.size()));
        const ssize_t n = ::read(fd, buf, want);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        out.append(buf, int(n));
    }
    ::close(fd);
    return ok;
}

}  // namespace RegularFile
