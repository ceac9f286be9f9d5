/*
 * Verifies a file against an Ed25519 signature stored beside it, using the public key at kKeyPath.
 * VerifyFile opens the folder, then the file and its signature relative to that folder, and passes
 * the open descriptor on to VerifyOpenFile, which loads the key, reads the whole file and verifies
 * it. The helpers share the Result type, so kValid from LoadKey or ReadSignatureAt only means that
 * this step succeeded.
 */
#include "core/record/UpdateSignature.h"

#include "platform/seams/Root.h"
#include "platform/seams/UniqueFd.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace UpdateSignature {
namespace {

// A PEM public key is a few hundred bytes; anything far larger is not one.
constexpr off_t kMaxKeyFileBytes = 64 * 1024;

// These deleters let unique_ptr release the OpenSSL objects on every return path.
struct PkeyFree { void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); } };
struct MdCtxFree { void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); } };
struct BioFree { void operator()(BIO* b) const { BIO_free(b); } };
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

// Reads exactly size bytes from offset 0 and expects nothing after them.
bool ReadExactly(int fd, unsigned char* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        // pread names its offset, so the descriptor's own position neither matters nor moves.
        const ssize_t n = ::pread(fd, data + done, size - done, off_t(done));
        if (n < 0 && errno == EINTR) continue;
        // A 0 means the file ended early, which counts as a failure just like an error.
        if (n <= 0) return false;
        done += size_t(n);
    }
    // One more byte is asked for at offset size; getting it means the file is longer than the size
    // measured earlier.
    unsigned char extra;
    ssize_t n;
    while ((n = ::pread(fd, &extra, 1, off_t(size))) < 0 && errno == EINTR) {
    }
    return n == 0;
}

// Opens a regular file without following a link and without blocking on a FIFO.
int OpenRegularAt(int dirFd, const char* name, struct stat& st) {
    const int fd = ::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    // The type and size come from the open descriptor, so they describe the file that will be read
    // even if the name is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    // The caller now owns the descriptor and must close it.
    return fd;
}

Result LoadKey(Pkey& key) {
    const std::string path = Root::Path(kKeyPath);
    struct stat st;
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    // The size limits also guarantee a non-empty buffer and a length that fits the int passed to
    // the BIO.
    if (fd.fd < 0 || ::fstat(fd.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 ||
        st.st_size > kMaxKeyFileBytes)
        return kNoKey;
    std::vector<unsigned char> pem(size_t(st.st_size));
    if (!ReadExactly(fd.fd, pem.data(), pem.size())) return kNoKey;
    // The BIO reads straight from pem without a copy, so pem has to outlive it.
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.data(), int(pem.size())));
    key.reset(bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    // OpenSSL queues errors per thread; a leftover entry could be taken for the failure of a later
    // call.
    ERR_clear_error();
    if (!key) return kNoKey;
    // The PEM reader accepts other public key types too, so the type is tested separately.
    return EVP_PKEY_is_a(key.get(), "ED25519") ? kValid : kWrongKeyType;
}

}  // namespace

const char* Text(Result result) {
    switch (result) {
    case kValid: return "signature valid";
    case kNoKey: return "no update key";
    case kWrongKeyType: return "update key is not Ed25519";
    case kNoSignature: return "no single signature file";
    case kBadSignatureFile: return "signature file is not 64 bytes in a regular file";
    case kNotRegular: return "not a regular file";
    case kTooLarge: return "file too large";
    case kReadFailed: return "read failed";
    case kMismatch: return "signature does not verify";
    }
    return "unknown";
}

Result CheckKey() {
    // The key is loaded only for its result and freed on return.
    Pkey key;
    return LoadKey(key);
}

Result ReadSignatureAt(int dirFd, const std::string& name, Signature& out) {
    const size_t suffixLen = std::char_traits<char>::length(kSignatureSuffix);
    // An open of its own, so the caller's listing position is not moved.
    const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) return kNoSignature;
    // On success the stream owns listFd and closedir closes it; only a failure here leaves that to
    // this function.
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return kNoSignature;
    }
    std::string found;
    int count = 0;
    while (const dirent* e = ::readdir(dir)) {
        const std::string entry = e->d_name;
        // The length test comes first: it keeps the suffix pointer inside entry and rules out
        // names with anything extra. The name must match exactly, the suffix in any letter case.
        if (entry.size() == name.size() + suffixLen && entry.compare(0, name.size(), name) == 0 &&
            ::strcasecmp(entry.c_str() + name.size(), kSignatureSuffix) == 0) {
            found = entry;
            ++count;
        }
    }
    ::closedir(dir);
    // Two entries that differ only in the case of the suffix give a count of 2 and are refused,
    // since neither can be preferred.
    if (count != 1) return kNoSignature;
    struct stat st;
    UniqueFd fd(OpenRegularAt(dirFd, found.c_str(), st));
    if (fd.fd < 0 || st.st_size != off_t(kSignatureBytes)) return kBadSignatureFile;
    return ReadExactly(fd.fd, out.data(), out.size()) ? kValid : kBadSignatureFile;
}

Result VerifyOpenFile(int fd, const Signature& signature) {
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return kNotRegular;
    // The whole file is held in memory, so this limit also bounds the allocation.
    if (st.st_size > kMaxSignedBytes) return kTooLarge;
    Pkey key;
    const Result keyResult = LoadKey(key);
    if (keyResult != kValid) return keyResult;
    // Pure Ed25519 signs the message itself, not a digest: the whole file is
    // handed to one call.
    std::vector<unsigned char> data(size_t(st.st_size) + 1);
    // The buffer's spare byte keeps its pointer non-null for an empty file; it is not part of the
    // signed message.
    if (!ReadExactly(fd, data.data(), size_t(st.st_size))) return kReadFailed;
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    // Ed25519 takes no separate digest, hence the null digest argument. Only a return of 1 is
    // success; 0 and negative values both end as kMismatch.
    const bool ok = ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
                    EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), data.data(),
                                     size_t(st.st_size)) == 1;
    ERR_clear_error();
    return ok ? kValid : kMismatch;
}

Result VerifyFile(const std::string& boardPath) {
    const size_t slash = boardPath.rfind('/');
    // A path without a slash, or one ending in a slash, names no file in a folder.
    if (slash == std::string::npos || slash + 1 == boardPath.size()) return kNotRegular;
    // "/a/b.bin" splits into "/a" and "b.bin"; for "/b.bin" the slash is at 0 and the folder must
    // be "/" rather than an empty text.
    const std::string folder = Root::Path(slash == 0 ? std::string("/") : boardPath.substr(0, slash));
    const std::string name = boardPath.substr(slash + 1);
    UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.fd < 0) return kNotRegular;
    struct stat st;
    UniqueFd file(OpenRegularAt(dir.fd, name.c_str(), st));
    if (file.fd < 0) return kNotRegular;
    if (st.st_size > kMaxSignedBytes) return kTooLarge;
    Signature signature;
    const Result sigResult = ReadSignatureAt(dir.fd, name, signature);
    if (sigResult != kValid) return sigResult;
    // Uses the descriptor opened above instead of the path, so the file can't be swapped by name
    // between the checks.
    return VerifyOpenFile(file.fd, signature);
}

}  // namespace UpdateSignature
