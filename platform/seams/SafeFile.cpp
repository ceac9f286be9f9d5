/*
 * Replaces a file by filling a temporary beside it and renaming that over the target, so the
 * target's name leads to the old content or the new, not to a half-written file. Write does this
 * in one call, Writer spreads it over Open, Append and Commit, and AppendPiece and Publish use a
 * temporary that the caller names. The data is synced before the rename and the folder after it,
 * unless Commit is told not to sync.
 */
#include "platform/seams/SafeFile.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <vector>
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
        // A write may take only part: if 4096 of 10000 bytes go, the next call starts there with
        // 5904 left.
        const ssize_t n = ::write(fd, p, size);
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
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : hostPath.substr(0, slash);
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // No error is reported: the rename has already happened, so the new content is in place either
    // way.
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

constexpr char kTempInfix[] = ".tmp.";
constexpr size_t kTempRandom = 6;  // what mkostemp puts in place of XXXXXX

bool IsTempSuffix(const char* s) {
    if (std::strlen(s) != kTempRandom) return false;
    for (; *s; ++s)
        if (!((*s >= '0' && *s <= '9') || (*s >= 'a' && *s <= 'z') || (*s >= 'A' && *s <= 'Z'))) return false;
    return true;
}

// Temporaries of this file that an interrupted write left behind: regular
// files of this user named <file>.tmp.XXXXXX. Nothing else is touched.
void RemoveStaleTemporaries(const std::string& hostPath) {
    const size_t slash = hostPath.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : hostPath.substr(0, slash);
    // For "/data/a.cfg" the folder is "/data" and the prefix "a.cfg.tmp.", so "a.cfg.tmp.Ab12Cd"
    // matches.
    const std::string prefix = hostPath.substr(slash == std::string::npos ? 0 : slash + 1) + kTempInfix;
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return;
    // On success the stream owns dfd: it stays usable for the calls below until closedir closes
    // it.
    DIR* d = fdopendir(dfd);
    if (!d) {
        ::close(dfd);
        return;
    }
    // Names first, removals after: a folder changed while it is read may
    // skip entries.
    std::vector<std::string> names;
    while (const dirent* e = readdir(d))
        if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0 && IsTempSuffix(e->d_name + prefix.size()))
            names.emplace_back(e->d_name);
    for (const std::string& name : names) {
        struct stat st;
        if (fstatat(dfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid())
            unlinkat(dfd, name.c_str(), 0);
    }
    closedir(d);
}

// One write at a time, so one never takes another's temporary for a stale one.
std::mutex gWriting;

}  // namespace

Result Write(const std::string& hostPath, const void* data, size_t size, mode_t mode) {
    std::lock_guard<std::mutex> guard(gWriting);
    RemoveStaleTemporaries(hostPath);
    // Same folder as the target, since a rename cannot cross file systems.
    std::string temp = hostPath + kTempInfix + "XXXXXX";
    const int fd = ::mkostemp(&temp[0], O_CLOEXEC);
    if (fd < 0) return kOpenFailed;
    Result result = kDone;
    // mkostemp creates the file with mode 0600; fchmod sets the wanted mode exactly, whatever the
    // umask.
    if (::fchmod(fd, mode) != 0 || !WriteAll(fd, data, size))
        result = kWriteFailed;
    else if (::fsync(fd) != 0)
        result = kSyncFailed;
    // Closing can report a late write error, so it counts too, but an earlier failure keeps its
    // own code.
    if (::close(fd) != 0 && result == kDone) result = kWriteFailed;
    if (result == kDone && ::rename(temp.c_str(), hostPath.c_str()) != 0) result = kRenameFailed;
    if (result != kDone) {
        ::unlink(temp.c_str());
        return result;
    }
    SyncFolder(hostPath);
    return kDone;
}

Writer::~Writer() { Discard(); }

// Works in any state: after a successful Commit both members are already reset, so nothing is
// closed or unlinked.
void Writer::Discard() {
    if (fd_ >= 0) ::close(fd_);
    if (!temp_.empty()) ::unlink(temp_.c_str());
    fd_ = -1;
    temp_.clear();
}

Result Writer::Open(const std::string& hostPath, mode_t mode) {
    Discard();
    // Only the stale sweep and the creation are guarded: a writer lives across
    // a whole copy, during which other files are still written.
    std::lock_guard<std::mutex> guard(gWriting);
    RemoveStaleTemporaries(hostPath);
    std::string temp = hostPath + kTempInfix + "XXXXXX";
    const int fd = ::mkostemp(&temp[0], O_CLOEXEC);
    if (fd < 0) return kOpenFailed;
    fd_ = fd;
    temp_ = temp;
    path_ = hostPath;
    if (::fchmod(fd_, mode) != 0) {
        Discard();
        return kWriteFailed;
    }
    return kDone;
}

bool Writer::Append(const void* data, size_t size) { return fd_ >= 0 && WriteAll(fd_, data, size); }

Result Writer::Commit(bool syncNow) {
    if (fd_ < 0) return kOpenFailed;
    Result result = kDone;
    if (syncNow && ::fsync(fd_) != 0) result = kSyncFailed;
    if (::close(fd_) != 0 && result == kDone) result = kWriteFailed;
    // Cleared at once, so that Discard on a failure below unlinks the temporary without closing
    // the descriptor a second time.
    fd_ = -1;
    if (result == kDone && ::rename(temp_.c_str(), path_.c_str()) != 0) result = kRenameFailed;
    if (result != kDone) {
        Discard();
        return result;
    }
    // The temporary's name is gone after the rename; forgetting it keeps the destructor from
    // unlinking that name.
    temp_.clear();
    if (syncNow) SyncFolder(path_);
    return kDone;
}

bool AppendPiece(const std::string& hostTemp, const void* data, size_t size, bool first) {
    // The first piece must create the file and fails if the name exists; later pieces fail if it
    // does not.
    const int flags = O_WRONLY | O_NOFOLLOW | O_CLOEXEC | (first ? O_CREAT | O_EXCL : O_APPEND);
    const int fd = ::open(hostTemp.c_str(), flags, 0644);
    if (fd < 0) return false;
    const bool written = WriteAll(fd, data, size);
    // The close comes first in the expression, so it happens even when the write failed.
    return ::close(fd) == 0 && written;
}

Result Publish(const std::string& hostTemp, const std::string& hostPath) {
    const int fd = ::open(hostTemp.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return kOpenFailed;
    struct stat st;
    Result result = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? kDone : kOpenFailed;
    // The sync covers the whole file, including pieces written through earlier descriptors.
    if (result == kDone && ::fsync(fd) != 0) result = kSyncFailed;
    ::close(fd);
    if (result == kDone && ::rename(hostTemp.c_str(), hostPath.c_str()) != 0) result = kRenameFailed;
    if (result == kDone) SyncFolder(hostPath);
    // Unlike Write, a failure leaves the temporary in place for the caller to deal with.
    return result;
}

}  // namespace SafeFile
