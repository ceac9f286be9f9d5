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

}  // namespace SafeFile
