#include "platform/seams/SysFile.h"

#include "platform/seams/Root.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace SysFile {

bool Write(const char* boardPath, const char* text) {
    const std::string path = Root::Path(boardPath);
    // Cut after the write rather than on open: a plain file (the simulation)
    // emptied and rewritten is flushed to disk on close by some file systems.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const size_t n = std::strlen(text);
    ssize_t w;
    do {
        w = ::write(fd, text, n);
    } while (w < 0 && errno == EINTR);
    if (w == ssize_t(n)) {
        const int ignored = ::ftruncate(fd, off_t(n));  // a sysfs attribute has no length to cut
        (void)ignored;
    }
    const bool ok = ::close(fd) == 0 && w == ssize_t(n);
    return ok;
}

int Read(const char* boardPath, char* buf, int n) {
    const std::string path = Root::Path(boardPath);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    ssize_t r;
    do {
        r = ::read(fd, buf, size_t(n > 0 ? n : 0));
    } while (r < 0 && errno == EINTR);
    ::close(fd);
    return r < 0 ? -1 : int(r);
}

}  // namespace SysFile
