#pragma once
#include <cstddef>
#include <string>
#include <sys/types.h>

// Files that must survive power loss or a failed write: the data goes to a new
// temporary file in the same folder, is synced and then renamed over the old
// file, so the previous file stays whole until the new one is complete. The
// temporary is <file>.tmp.XXXXXX; those that an interrupted write (a power
// cut, a kill) left behind are removed before the next write of that file.
namespace SafeFile {

enum Result {
    kDone = 0,
    kOpenFailed,    // the temporary file could not be created
    kWriteFailed,   // short or failed write
    kSyncFailed,
    kRenameFailed,
};

// hostPath is a host path (already mapped through Root::Path). The new file
// gets exactly the given mode, whatever the umask.
Result Write(const std::string& hostPath, const void* data, size_t size, mode_t mode);

// The same rule for a file written in pieces (a copy): Open makes the
// temporary, Append adds to it, Commit renames it over the file. A writer
// ended before Commit, or whose Commit failed, removes its temporary and
// leaves the old file as it was.
class Writer {
public:
    Writer() = default;
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    Result Open(const std::string& hostPath, mode_t mode);
    bool Append(const void* data, size_t size);
    // With syncNow the data and the folder are synced around the rename; a
    // caller that copies many files syncs once after the last instead.
    Result Commit(bool syncNow);

private:
    void Discard();
    std::string path_;
    std::string temp_;
    int fd_ = -1;
};

// A file that arrives in pieces over a link, each piece written as it comes,
// under a temporary name the caller gives (it shows in the folder while the
// file arrives). The first piece creates the temporary afresh; no piece
// follows a link. Publish syncs the temporary, renames it over the file and
// syncs the folder; a temporary that is missing, a link or not a plain file
// is refused and the file stays as it was.
bool AppendPiece(const std::string& hostTemp, const void* data, size_t size, bool first);
Result Publish(const std::string& hostTemp, const std::string& hostPath);

}  // namespace SafeFile
