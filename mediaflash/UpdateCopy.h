#pragma once
#include "core/record/UpdateSignature.h"

#include <string>

// Puts a signed update file from a disk folder into "/home/update/" as
// "ZKR7XXX": copied into a new temporary file there, the copy verified
// against the signature beside the disk file, synced, then renamed over the
// old file. A refusal removes the temporary file and leaves the folder as it
// was.
namespace UpdateCopy {

constexpr const char* kFolder = "/home/update";
constexpr const char* kName = "ZKR7XXX";

enum Result {
    kInstalled = 0,
    kNoFolder,     // "/home/update" missing, or not a real folder
    kNotRegular,   // the found entry is not one regular file
    kSeveral,      // more than one file of the name, in different case
    kTooLarge,     // above the signature check's limit; nothing read
    kSignature,    // the key, the signature file or the signature itself
    kTempFailed,   // the temporary file could not be created
    kCopyFailed,   // a read or write failed, or the file changed size
    kSyncFailed,
    kRenameFailed,
};

struct Outcome {
    Result result = kInstalled;
    UpdateSignature::Result signature = UpdateSignature::kValid;
};

// name is an entry of the open disk folder diskDirFd.
Outcome Install(int diskDirFd, const std::string& name);

// One line for the diagnostic output.
std::string Text(const Outcome& outcome);

}  // namespace UpdateCopy
