/*
 * Copies an update file from an open disk folder into the update folder and lets it take its final
 * name only after the copy's signature has been verified. Install checks the target folder, the
 * key, the source file and its signature in that order, so a refusal there writes nothing. The
 * data then goes through a temporary file in the target folder, which is synced, verified, closed
 * and renamed; a failure along that path removes it. Text turns the resulting Outcome into the
 * words Scan logs.
 */
#include "mediaflash/UpdateCopy.h"

#include "platform/seams/Root.h"
#include "platform/seams/UniqueFd.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace UpdateCopy {
namespace {

constexpr size_t kChunk = 128 * 1024;

// A write may take only part of the data: if 4096 of 131072 bytes are accepted, the loop goes on
// with the remaining 126976. A return of 0 counts as failure, which keeps the loop from spinning.
bool WriteAll(int fd, const unsigned char* p, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

// Copies exactly size bytes and expects the source to end there.
bool CopyAll(int from, int to, off_t size) {
    std::vector<unsigned char> buf(kChunk);
    off_t done = 0;
    for (;;) {
        const ssize_t n = ::read(from, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return done == size;
        done += n;
        // With size 200000 and full reads, done goes 131072, 200000, and the next read returns 0
        // for success. A source that grew is rejected before the excess is written; one that
        // shrank fails the comparison at its end.
        if (done > size || !WriteAll(to, buf.data(), size_t(n))) return false;
    }
}

// A new file of its own in the folder: created exclusively, never through a link.
int CreateTemp(int dirFd, std::string& name) {
    std::random_device random;
    for (int attempt = 0; attempt < 16; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%08x", unsigned(random()));
        name = std::string(".") + kName + ".tmp" + suffix;
        const int fd = ::openat(dirFd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        // Only a name collision is worth another random suffix; other errors end the attempts at
        // once.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

Outcome Fail(Result result, UpdateSignature::Result signature = UpdateSignature::kValid) {
    return Outcome{result, signature};
}

}  // namespace

Outcome Install(int diskDirFd, const std::string& name) {
    const std::string folder = Root::Path(kFolder);
    UniqueFd target(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (target.fd < 0) return Fail(kNoFolder);
    // Without a usable key nothing is worth copying.
    const UpdateSignature::Result key = UpdateSignature::CheckKey();
    if (key != UpdateSignature::kValid) return Fail(kSignature, key);

    // O_NONBLOCK keeps the open from hanging on a FIFO, which the S_ISREG test then turns away.
    UniqueFd source(::openat(diskDirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    if (source.fd < 0 || ::fstat(source.fd, &st) != 0 || !S_ISREG(st.st_mode)) return Fail(kNotRegular);
    if (st.st_size > UpdateSignature::kMaxSignedBytes) return Fail(kTooLarge);
    UpdateSignature::Signature signature;
    const UpdateSignature::Result sig = UpdateSignature::ReadSignatureAt(diskDirFd, name, signature);
    if (sig != UpdateSignature::kValid) return Fail(kSignature, sig);

    std::string temp;
    UniqueFd copy(CreateTemp(target.fd, temp));
    if (copy.fd < 0) return Fail(kTempFailed);
    Outcome outcome;
    // The mode given at creation is narrowed by the umask, so it is set again here.
    if (::fchmod(copy.fd, 0644) != 0 || !CopyAll(source.fd, copy.fd, st.st_size))
        outcome = Fail(kCopyFailed);
    else if (::fsync(copy.fd) != 0)
        outcome = Fail(kSyncFailed);
    else {
        // What was written is what gets checked, not the disk's file.
        const UpdateSignature::Result check = UpdateSignature::VerifyOpenFile(copy.fd, signature);
        if (check != UpdateSignature::kValid) outcome = Fail(kSignature, check);
    }
    // Closing can still report a write error, so it comes before the rename. An earlier failure
    // keeps its own result.
    if (::close(copy.fd) != 0 && outcome.result == kInstalled) outcome = Fail(kCopyFailed);
    copy.fd = -1;
    if (outcome.result == kInstalled && ::renameat(target.fd, temp.c_str(), target.fd, kName) != 0)
        outcome = Fail(kRenameFailed);
    if (outcome.result != kInstalled) {
        ::unlinkat(target.fd, temp.c_str(), 0);
        return outcome;
    }
    ::fsync(target.fd);
    return outcome;
}

std::string Text(const Outcome& outcome) {
    switch (outcome.result) {
    case kInstalled: return "installed";
    case kNoFolder: return "no update folder";
    case kNotRegular: return "not a regular file";
    case kSeveral: return "more than one update file";
    case kTooLarge: return "file too large";
    case kSignature: return UpdateSignature::Text(outcome.signature);
    case kTempFailed: return "cannot create the temporary file";
    case kCopyFailed: return "copy failed";
    case kSyncFailed: return "sync failed";
    case kRenameFailed: return "rename failed";
    }
    return "unknown";
}

}  // namespace UpdateCopy
