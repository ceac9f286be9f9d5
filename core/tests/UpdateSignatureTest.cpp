/*
 * Runs the update file's signature check against a good set of files and against copies spoiled in
 * one way each. Each table case gets a fresh temporary root with the key, the file and its
 * signature installed, lets its function change one thing, and compares the verdict. Because
 * everything else stays correct, the verdict can be put down to that change. A separate test takes
 * the key check through a missing, a wrong and a good key.
 */
#include "core/record/UpdateSignature.h"
#include "testsupport/TempRoot.h"
#include "testsupport/UpdateKeys.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using UpdateSignature::Result;

// 3012 bytes: 12 of command text, then the filler, so the byte changed at offset 1500 lies well
// inside the body.
const QByteArray kBody = "echo update\n" + QByteArray(3000, 'x');
constexpr const char* kFile = "/media/sda1/update.kvs";

// What a case does to a correctly signed file and key before the check.
struct SignatureCase {
    // Also the source of the test's name, through CaseName.
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything; they work
    // from the root alone.
    void (*spoil)(const TempRoot& root);
    Result expected;
};

// Works on its own copy, so kBody stays intact for later cases. The XOR turns one bit over, so the
// byte is sure to differ: 'x' (0x78) becomes 'y' (0x79).
QByteArray Flip(QByteArray bytes, int at) {
    bytes[at] = char(bytes[at] ^ 0x01);
    return bytes;
}

const SignatureCase kCases[] = {
    {"good", [](const TempRoot&) {}, UpdateSignature::kValid},
    {"suffix in capitals",
     [](const TempRoot& root) {
         // The suffix is expected to match in any case. That is why two files differing only in
         // case, further down, count as no signature: neither can be preferred.
         QFile::rename(root.file(QString(kFile) + ".sig"), root.file(QString(kFile) + ".SIG"));
     },
     UpdateSignature::kValid},
    {"no signature", [](const TempRoot& root) { QFile::remove(root.file(QString(kFile) + ".sig")); },
     UpdateSignature::kNoSignature},
    {"two signatures in different case",
     [](const TempRoot& root) { QFile::copy(root.file(QString(kFile) + ".sig"), root.file(QString(kFile) + ".Sig")); },
     UpdateSignature::kNoSignature},
    {"63-byte signature",
     [](const TempRoot& root) { root.write(QString(kFile) + ".sig", root.read(QString(kFile) + ".sig").left(63)); },
     UpdateSignature::kBadSignatureFile},
    {"65-byte signature",
     [](const TempRoot& root) { root.write(QString(kFile) + ".sig", root.read(QString(kFile) + ".sig") + '\0'); },
     UpdateSignature::kBadSignatureFile},
    {"signature is a link to a good one",
     [](const TempRoot& root) {
         // The link leads to the correct signature bytes, so only being a link can cause the
         // refusal.
         root.write("/tmp/good.sig", root.read(QString(kFile) + ".sig"));
         QFile::remove(root.file(QString(kFile) + ".sig"));
         ::symlink(root.file("/tmp/good.sig").toUtf8().constData(), root.file(QString(kFile) + ".sig").toUtf8().constData());
     },
     UpdateSignature::kBadSignatureFile},
    {"signature by another key",
     [](const TempRoot& root) {
         // A genuine signature over the right body, so the file passes as a signature and fails
         // only against the installed key.
         root.write(QString(kFile) + ".sig", UpdateKeys::Get().Sign(kBody, UpdateKeys::kOther));
     },
     UpdateSignature::kMismatch},
    {"one byte of the file changed", [](const TempRoot& root) { root.write(kFile, Flip(kBody, 1500)); },
     UpdateSignature::kMismatch},
    {"one byte of the signature changed",
     [](const TempRoot& root) { root.write(QString(kFile) + ".sig", Flip(root.read(QString(kFile) + ".sig"), 40)); },
     UpdateSignature::kMismatch},
    {"file is a link to a signed file",
     [](const TempRoot& root) {
         // The target holds exactly the signed bytes; following the link would give a valid
         // result.
         root.write("/tmp/update.kvs", kBody);
         QFile::remove(root.file(kFile));
         ::symlink(root.file("/tmp/update.kvs").toUtf8().constData(), root.file(kFile).toUtf8().constData());
     },
     UpdateSignature::kNotRegular},
    {"file is a FIFO",
     [](const TempRoot& root) {
         // Opening a FIFO for reading normally waits for a writer, and none exists here, so a
         // check that ignored the file type would hang.
         QFile::remove(root.file(kFile));
         ::mkfifo(root.file(kFile).toUtf8().constData(), 0644);
     },
     UpdateSignature::kNotRegular},
    {"file above the limit",
     [](const TempRoot& root) {
         // Sparse: the check must refuse it by its size, before reading.
         ::truncate(root.file(kFile).toUtf8().constData(), UpdateSignature::kMaxSignedBytes + 1);
     },
     UpdateSignature::kTooLarge},
    {"key missing", [](const TempRoot& root) { QFile::remove(root.file(UpdateSignature::kKeyPath)); },
     UpdateSignature::kNoKey},
    {"key empty", [](const TempRoot& root) { root.write(UpdateSignature::kKeyPath, {}); }, UpdateSignature::kNoKey},
    {"key not PEM", [](const TempRoot& root) { root.write(UpdateSignature::kKeyPath, QByteArray(100, 'A')); },
     UpdateSignature::kNoKey},
    {"key of another type", [](const TempRoot& root) { UpdateKeys::Get().Install(root, UpdateKeys::kEc); },
     UpdateSignature::kWrongKeyType},
};

class UpdateSignatureCases : public testing::TestWithParam<SignatureCase> {};

// The files are installed before spoil runs, since the cases rename, rewrite or remove them.
TEST_P(UpdateSignatureCases, VerifyFile) {
    TempRoot root;
    UpdateKeys::Get().Install(root);
    root.write(kFile, kBody);
    root.write(QString(kFile) + ".sig", UpdateKeys::Get().Sign(kBody));
    GetParam().spoil(root);
    // The second VerifyFile call runs only on failure, to put the verdict's text in the message.
    EXPECT_EQ(UpdateSignature::VerifyFile(kFile), GetParam().expected)
        << UpdateSignature::Text(UpdateSignature::VerifyFile(kFile));
}

// Test names may hold only letters, digits and underscores: "63-byte signature" becomes
// "63_byte_signature". Two case names that differ only in punctuation would collide.
std::string CaseName(const testing::TestParamInfo<SignatureCase>& info) {
    std::string name;
    for (const char* c = info.param.name; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Table, UpdateSignatureCases, testing::ValuesIn(kCases), CaseName);

TEST(UpdateSignature, CheckKeyNamesWhatIsWrongWithTheKey) {
    TempRoot root;
    // A new root holds no key until Install puts one there.
    EXPECT_EQ(UpdateSignature::CheckKey(), UpdateSignature::kNoKey);
    UpdateKeys::Get().Install(root, UpdateKeys::kEc);
    EXPECT_EQ(UpdateSignature::CheckKey(), UpdateSignature::kWrongKeyType);
    // Installs over the EC key in the same root, so the check must read the key afresh and not
    // keep its earlier answer.
    UpdateKeys::Get().Install(root);
    EXPECT_EQ(UpdateSignature::CheckKey(), UpdateSignature::kValid);
}

}  // namespace
