/*
 * Checks that an update on a disk replaces the installed one only if its signature holds, and that
 * a refusal leaves the old file, its time and its folder as they were. The fixture puts an old
 * file in place, a test lays out a disk, starts the watcher and plugs the disk in, and one of two
 * shared checks judges the result. A table covers signature, name and key variants; single tests
 * cover links, double names, size and a write that fails part-way.
 */
#include "mediaflash/tests/WatcherFixture.h"

#include "core/record/UpdateSignature.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace {

const QByteArray kOld = "the update installed before\n";
// Far in the past, so that even a rewrite with the same bytes would show as a changed time.
constexpr time_t kOldTime = 1600000000;

// Works on its own copy and flips one bit, so 0x41 becomes 0x61 and the length stays the same. The
// index must lie inside the bytes.
QByteArray Flip(QByteArray bytes, int at) {
    bytes[at] = char(bytes[at] ^ 0x20);
    return bytes;
}

// An earlier update is in place; a refusal must leave it exactly so.
class UpdateFolder : public WatcherTest {
protected:
    UpdateFolder() {
        root.write("/home/update/ZKR7XXX", kOld);
        // The time is set after the write, which would otherwise stamp the current one.
        const utimbuf times{kOldTime, kOldTime};
        ::utime(root.file("/home/update/ZKR7XXX").toUtf8().constData(), &times);
    }
    QStringList Entries() const {
        return QDir(root.file("/home/update"))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    // Content, time and listing together rule out a rewrite in place, a rename over the old file
    // and a temporary file left behind.
    void ExpectUntouched() {
        EXPECT_EQ(root.read("/home/update/ZKR7XXX"), kOld);
        EXPECT_EQ(QFileInfo(root.file("/home/update/ZKR7XXX")).lastModified().toSecsSinceEpoch(), kOldTime);
        EXPECT_EQ(Entries(), QStringList{"ZKR7XXX"});
        EXPECT_EQ(Commands(), QByteArray());
        EXPECT_EQ(reboots, 0);
    }
    void ExpectInstalled() {
        EXPECT_EQ(root.read("/home/update/ZKR7XXX"), Body());
        EXPECT_EQ(Entries(), QStringList{"ZKR7XXX"});
        EXPECT_EQ(Commands(), QByteArray("reboot\n"));
        EXPECT_EQ(reboots, 1);
    }
};

struct SignatureCase {
    const char* name;
    // Runs before the watcher starts, on a root that already holds the good key and the old
    // update. A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*prepare)(UpdateFolder& t, const TempRoot& root);
    bool accepted;
};

const QString kDisk = "/media/sda/";

// Writes a valid pair. Cases that call it spoil one part afterwards, which leaves that part as the
// sole reason for a refusal.
void Good(UpdateFolder&, const TempRoot& root) {
    root.write(kDisk + "ZKR7XXX", WatcherTest::Body());
    root.write(kDisk + "ZKR7XXX.sig", UpdateKeys::Get().Sign(WatcherTest::Body()));
}

const SignatureCase kCases[] = {
    {"good", Good, true},
    {"names_in_lower_case",
     [](UpdateFolder&, const TempRoot& root) {
         root.write(kDisk + "zkr7xxx", WatcherTest::Body());
         // The suffix differs in case from the name, so the signature too must be found without
         // regard to case.
         root.write(kDisk + "zkr7xxx.SIG", UpdateKeys::Get().Sign(WatcherTest::Body()));
     },
     true},
    {"no_signature", [](UpdateFolder&, const TempRoot& root) { root.write(kDisk + "ZKR7XXX", WatcherTest::Body()); },
     false},
    {"signature_63_bytes",
     [](UpdateFolder& t, const TempRoot& root) {
         Good(t, root);
         // One byte short of the 64-byte signature; the next case is one byte over.
         root.write(kDisk + "ZKR7XXX.sig", root.read(kDisk + "ZKR7XXX.sig").left(63));
     },
     false},
    {"signature_65_bytes",
     [](UpdateFolder& t, const TempRoot& root) {
         Good(t, root);
         root.write(kDisk + "ZKR7XXX.sig", root.read(kDisk + "ZKR7XXX.sig") + 'x');
     },
     false},
    {"signature_by_another_key",
     [](UpdateFolder& t, const TempRoot& root) {
         Good(t, root);
         // Well formed and over the right bytes, but made with a key other than the installed one.
         root.write(kDisk + "ZKR7XXX.sig", UpdateKeys::Get().Sign(WatcherTest::Body(), UpdateKeys::kOther));
     },
     false},
    {"one_byte_of_the_file_changed",
     [](UpdateFolder& t, const TempRoot& root) {
         Good(t, root);
         // Lies well inside the 300000 bytes, so checking just the start of the file would miss
         // it.
         root.write(kDisk + "ZKR7XXX", Flip(WatcherTest::Body(), 123456));
     },
     false},
    {"one_byte_of_the_signature_changed",
     [](UpdateFolder& t, const TempRoot& root) {
         Good(t, root);
         root.write(kDisk + "ZKR7XXX.sig", Flip(root.read(kDisk + "ZKR7XXX.sig"), 3));
     },
     false},
    {"key_missing",
     [](UpdateFolder& t, const TempRoot& root) {
         Good(t, root);
         // The pair on the disk stays good: without a key the update must be refused, not let
         // through unchecked.
         QFile::remove(root.file(UpdateSignature::kKeyPath));
     },
     false},
    {"key_empty",
     [](UpdateFolder& t, const TempRoot& root) {
         Good(t, root);
         root.write(UpdateSignature::kKeyPath, {});
     },
     false},
    {"key_of_another_type",
     [](UpdateFolder& t, const TempRoot& root) {
         Good(t, root);
         UpdateKeys::Get().Install(root, UpdateKeys::kEc);
     },
     false},
};

class Signatures : public UpdateFolder, public testing::WithParamInterface<SignatureCase> {};

TEST_P(Signatures, OnlyAGoodSignatureReplacesTheOldFile) {
    GetParam().prepare(*this, root);
    Start();
    Plug("sda");
    if (GetParam().accepted) {
        ExpectInstalled();
    } else {
        ExpectUntouched();
        // Just the common prefix is compared, because the reason after it depends on the case.
        EXPECT_TRUE(Logged("update refused:"));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Signatures, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<SignatureCase>& info) { return std::string(info.param.name); });

using Refusal = UpdateFolder;

TEST_F(Refusal, AfterARefusalTheWatcherKeepsRunningAndTheNextEventTriesAgain) {
    root.write(kDisk + "ZKR7XXX", Body());
    Start();
    Plug("sda");
    ExpectUntouched();
    root.write(kDisk + "ZKR7XXX.sig", UpdateKeys::Get().Sign(Body()));
    // The removal's 5 s may fall into the next Plug's count. They cannot end it early, since it
    // waits for 10 s.
    ASSERT_TRUE(bus.Unplug("sda"));
    Plug("sda");
    ExpectInstalled();
}

TEST_F(Refusal, AnUpdateFileThatIsALinkIsNotFollowed) {
    // The link's target is the good body and the signature beside the link matches it, so the link
    // itself is the one thing to refuse.
    root.write("/tmp/elsewhere/ZKR7XXX", Body());
    root.write(kDisk + "ZKR7XXX.sig", UpdateKeys::Get().Sign(Body()));
    ASSERT_EQ(::symlink(root.file("/tmp/elsewhere/ZKR7XXX").toUtf8().constData(),
                        root.file(kDisk + "ZKR7XXX").toUtf8().constData()), 0);
    Start();
    Plug("sda");
    ExpectUntouched();
    EXPECT_TRUE(Logged("update refused: not a regular file"));
}

TEST_F(Refusal, ADiskFolderThatIsALinkIsNotFollowed) {
    // "/media/../outside" is "/outside", so a valid pair lies behind the link made next.
    PutSigned("../outside");
    ASSERT_EQ(::symlink(root.file("/outside").toUtf8().constData(), root.file("/media/sdb").toUtf8().constData()), 0);
    Start();
    Plug("sdb");
    ExpectUntouched();
}

TEST_F(Refusal, TwoUpdateFilesInOneFolderSendTheSearchToTheNextDisk) {
    // Both files are validly signed, so the refusal comes from the double name and not from a
    // signature.
    PutSigned("sda", "ZKR7XXX", "first\n");
    PutSigned("sda", "zkr7xxx", "second\n");
    // Carries the default body, by which ExpectInstalled tells that the file came from sdb,
    // although sda was plugged.
    PutSigned("sdb");
    Start();
    Plug("sda");
    ExpectInstalled();
}

TEST_F(Refusal, TwoUpdateFilesOnTheOnlyDiskInstallNothingAndSaySo) {
    PutSigned("sda", "ZKR7XXX", "first\n");
    PutSigned("sda", "zkr7xxx", "second\n");
    Start();
    Plug("sda");
    ExpectUntouched();
    EXPECT_TRUE(Logged("update refused: more than one update file"));
}

TEST_F(Refusal, AFileOverTheLimitIsRefusedByItsSize) {
    root.write(kDisk + "ZKR7XXX", {});
    // Sparse: reading it would cost a quarter of a gigabyte.
    ASSERT_EQ(::truncate(root.file(kDisk + "ZKR7XXX").toUtf8().constData(), UpdateSignature::kMaxSignedBytes + 1), 0);
    // Has a signature's length, so the file's size is what the log has to name.
    root.write(kDisk + "ZKR7XXX.sig", QByteArray(64, '\0'));
    Start();
    Plug("sda");
    ExpectUntouched();
    EXPECT_TRUE(Logged("update refused: file too large"));
}

TEST_F(Refusal, AFullTargetFileSystemLeavesTheOldFileWhole) {
    PutSigned("sda");
    Start();
    // The copy's writes fail part-way, as on a full flash.
    struct rlimit old;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process; ignored, it lets the write fail with an error that the
    // copy can report.
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // 65536 bytes, less than the body's 300000, so the copy starts and then fails. Lowering the
    // soft limit alone lets it be raised again without privileges.
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    Plug("sda");
    ::setrlimit(RLIMIT_FSIZE, &old);
    // Restored after the limit is back up, so no write in between can meet the signal's default
    // action.
    std::signal(SIGXFSZ, previous);
    ExpectUntouched();
    EXPECT_TRUE(Logged("update refused: copy failed"));
}

}  // namespace
