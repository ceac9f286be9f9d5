/*
 * Replaces a file through a temporary beside it, where a rename stays within one file system.
 * Mode, data, sync, close and rename follow in that order; the first failure picks the result
 * code, removes the temporary and leaves the target as it was.
 */
#include "platform/SafeFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SafeFile {
namespace {

bool WriteAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        // A signal that came before any byte was written is no failure, and a short write just
        // continues with the rest.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Makes the rename itself durable.
void SyncFolder(const std::string& hostPath) {
    const size_t slash = hostPath.rfind('/');
    // "x" gives ".", "/x" gives "/" and "/a/x" gives "/a".
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : hostPath.substr(0, slash);
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

Result Write(const std::string& hostPath, const void* data, size_t size, mode_t mode) {
    std::string temp = hostPath + ".XXXXXX";
    const int fd = ::mkostemp(&temp[0], O_CLOEXEC);
    if (fd < 0) return kOpenFailed;
    Result result = kDone;
    if (::fchmod(fd, mode) != 0 || !WriteAll(fd, data, size))
        result = kWriteFailed;
    else if (::fsync(fd) != 0)
        result = kSyncFailed;
    // The descriptor is closed on failure too, but an earlier error keeps its code.
    if (::close(fd) != 0 && result == kDone) result = kWriteFailed;
    if (result == kDone && ::rename(temp.c_str(), hostPath.c_str()) != 0) result = kRenameFailed;
    if (result != kDone) {
        ::unlink(temp.c_str());
        return result;
    }
    // A failed folder sync does not change the result, as the new file is already in place.
    SyncFolder(hostPath);
    return kDone;
}

}  // namespace SafeFile
