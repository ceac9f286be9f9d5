#include "platform/seams/NodePresence.h"

#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

NodePresence::NodePresence(std::string hostPath) : path_(std::move(hostPath)) {}

NodePresence::~NodePresence() {
    if (fd_ >= 0) ::close(fd_);
}

bool NodePresence::Present() {
    struct stat st {};
    if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && st.st_nlink > 0) return true;
    if (fd_ >= 0) ::close(fd_);
    // A handle on the name, not an open of the device: no driver sees it.
    fd_ = ::open(path_.c_str(), O_PATH | O_CLOEXEC);
    return fd_ >= 0;
}
