#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// The check in front of every update (disk scripts, PC-link firmware, the
// update watcher's file): a detached Ed25519 signature beside the file, made
// with the update key whose public half is a setting of the instrument.
// Qt-free, so the small programs link it without the GUI.
namespace UpdateSignature {

enum Result {
    kValid = 0,
    kNoKey,           // the key file is missing, unreadable or not a PEM public key
    kWrongKeyType,    // a public key, but not Ed25519
    kNoSignature,     // no signature file, or more than one
    kBadSignatureFile,  // not one regular file of exactly kSignatureBytes
    kNotRegular,      // the signed file is a link, a FIFO, a device or a folder
    kTooLarge,        // above kMaxSignedBytes; nothing of it was read
    kReadFailed,
    kMismatch,        // the signature does not verify
};

constexpr size_t kSignatureBytes = 64;
constexpr int64_t kMaxSignedBytes = int64_t(256) << 20;
constexpr const char* kSignatureSuffix = ".sig";
// Board path of the instrument's update public key.
constexpr const char* kKeyPath = "/home/DateFiles/update-key.pem";

using Signature = std::array<unsigned char, kSignatureBytes>;

// The diagnostic text of a result.
const char* Text(Result result);

// Reads the signature of `name` from the folder `dirFd`: exactly one entry
// named name + ".sig" (suffix in any case), a regular file, not followed if a
// link, of exactly 64 bytes.
Result ReadSignatureAt(int dirFd, const std::string& name, Signature& out);

// Verifies everything an open regular file holds (from offset 0) against the
// signature and the instrument's key. The size is checked before any read.
Result VerifyOpenFile(int fd, const Signature& signature);

// The whole check of a file on a board path: the file itself (a regular file,
// not a link), its signature beside it, and the key.
Result VerifyFile(const std::string& boardPath);

// Checks only the instrument's key, so a caller can refuse before copying.
Result CheckKey();

}  // namespace UpdateSignature
