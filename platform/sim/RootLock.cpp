#include "platform/sim/RootLock.h"

#include "platform/seams/Root.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

flock WholeFile(short type) {
    flock l{};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    return l;
}

// The process holding the lock, 0 when none does any more.
pid_t Holder(int fd) {
    flock l = WholeFile(F_WRLCK);
    if (::fcntl(fd, F_GETLK, &l) != 0 || l.l_type == F_UNLCK) return 0;
    return l.l_pid;
}

}  // namespace

RootLock::~RootLock() {
    if (fd_ >= 0) ::close(fd_);
}

bool RootLock::Take(std::string* why) {
    const std::string root = Root::Dir().toStdString();
    const std::string path = Root::Path(kPath);
    // The root's run folder, which the launcher lays out; the root itself must exist.
    ::mkdir(Root::Path("/run").c_str(), 0755);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        *why = "cannot lock the instrument root " + root + " (" + path + ": " + std::strerror(errno) + ")";
        return false;
    }
    // The holder may end between the refused lock and the question who holds it.
    for (int tries = 0; tries < 100; ++tries) {
        flock l = WholeFile(F_WRLCK);
        if (::fcntl(fd, F_SETLK, &l) == 0) {
            fd_ = fd;
            return true;
        }
        if (errno != EACCES && errno != EAGAIN) break;
        const pid_t holder = Holder(fd);
        if (holder > 0) {
            ::close(fd);
            *why = "the instrument root " + root + " is in use by process " + std::to_string(holder) +
                   " (one instrument per root: stop that one, or start another with its own WAVEGEN_ROOT=DIR, "
                   "WAVEGEN_PCLINK_PORT=PORT and WAVEGEN_VXI11_PORT=PORT)";
            return false;
        }
    }
    const int e = errno;
    ::close(fd);
    *why = "cannot lock the instrument root " + root + " (" + path + ": " + std::strerror(e) + ")";
    return false;
}
