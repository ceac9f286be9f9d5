/*
 * Checks that SafeFile swaps in new content whole and clears away its own leftovers without
 * touching anything else. Write does this in one call; for content that comes in pieces,
 * AppendPiece fills a temporary file and Publish then puts it in the old one's place. The tests
 * compare folder listings and file contents after a normal write, after writers killed at random
 * moments, and with a link or a folder planted under the temporary's name.
 */
#include "platform/seams/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Hidden and System also bring in dot files and broken links, so a leftover of such a kind cannot
// go unseen. The result is sorted, and the comparisons depend on that order.
QStringList Entries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

void Touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old");
}

}  // namespace

TEST(SafeFile, RemovesOnlyItsOwnStaleTemporaries) {
    QTemporaryDir dir;
    const QString d = dir.path();
    // A stale temporary is a regular file named after the target, then ".tmp." and exactly six
    // letters or digits. Among the names kept, "abc" is too short, "abc1234" too long and "ab-123"
    // has a hyphen, while DIR001 and LINK01 fit but are a folder and a link.
    const QStringList stale = {"Parm.dat.tmp.AbC123", "Parm.dat.tmp.zzzzzz"};
    const QStringList kept = {"Other.dat.tmp.AbC123", "Parm.dat.backup",      "Parm.dat.tmp.DIR001",
                              "Parm.dat.tmp.LINK01",  "Parm.dat.tmp.ab-123", "Parm.dat.tmp.abc",
                              "Parm.dat.tmp.abc1234", "outside"};
    for (const QString& name : stale) Touch(d + "/" + name);
    for (const char* name : {"Other.dat.tmp.AbC123", "Parm.dat.backup", "Parm.dat.tmp.ab-123", "Parm.dat.tmp.abc",
                                "Parm.dat.tmp.abc1234", "outside"})
        Touch(d + "/" + QString(name));
    ASSERT_TRUE(QDir(d).mkdir("Parm.dat.tmp.DIR001"));
    ASSERT_TRUE(QFile::link(d + "/outside", d + "/Parm.dat.tmp.LINK01"));

    const std::string path = (d + "/Parm.dat").toStdString();
    ASSERT_EQ(SafeFile::Write(path, "new", 3, 0644), SafeFile::kDone);
    QStringList expected = kept;
    expected << "Parm.dat";
    expected.sort();
    EXPECT_EQ(Entries(d), expected);
    QFile outside(d + "/outside");
    ASSERT_TRUE(outside.open(QIODevice::ReadOnly));
    EXPECT_EQ(outside.readAll(), QByteArray("old")) << "a link's target is never touched";
}

TEST(SafeFile, WritesKilledHalfWayLeaveNothingBehindTheNextWrite) {
    QTemporaryDir dir;
    const std::string path = (dir.path() + "/Parm.dat").toStdString();
    const std::vector<char> image(2140, 'x');
    // The fixed seed repeats the same delays in every run, though where a kill lands still depends
    // on the scheduler.
    std::mt19937 random(7);
    for (int kill = 0; kill < 30; ++kill) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child stays in this loop until it is killed, so it never runs on into the test code
        // after the fork.
        if (child == 0) {
            while (true) SafeFile::Write(path, image.data(), image.size(), 0644);
        }
        usleep(std::uniform_int_distribution<useconds_t>(0, 3000)(random));
        ::kill(child, SIGKILL);
        // Waiting makes sure that the child is gone: a writer still alive could add a file after
        // the last Write has tidied up.
        waitpid(child, nullptr, 0);
    }
    ASSERT_EQ(SafeFile::Write(path, image.data(), image.size(), 0644), SafeFile::kDone);
    EXPECT_EQ(Entries(dir.path()), QStringList{"Parm.dat"});
}

namespace {

QByteArray Read(const QString& path) {
    QFile f(path);
    // An answer no test writes, so a missing file is not mistaken for an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
}

}  // namespace

TEST(SafeFile, APieceWiseFileReplacesTheOldOneOnlyWhenPublished) {
    QTemporaryDir dir;
    const QString file = dir.path() + "/w.ddf", temp = file + "T";
    Touch(file);
    // The last argument marks the first piece: true creates the temporary and fails if the name is
    // taken, false adds to the end.
    ASSERT_TRUE(SafeFile::AppendPiece(temp.toStdString(), "ab", 2, true));
    ASSERT_TRUE(SafeFile::AppendPiece(temp.toStdString(), "cd", 2, false));
    EXPECT_FALSE(SafeFile::AppendPiece(temp.toStdString(), "xx", 2, true)) << "a first piece never reuses a file";
    EXPECT_EQ(Read(file), QByteArray("old")) << "the old file stays until the end";
    EXPECT_EQ(Read(temp), QByteArray("abcd"));
    ASSERT_EQ(SafeFile::Publish(temp.toStdString(), file.toStdString()), SafeFile::kDone);
    EXPECT_EQ(Read(file), QByteArray("abcd"));
    EXPECT_EQ(Entries(dir.path()), QStringList{"w.ddf"});
}

TEST(SafeFile, APieceWiseFileNeverGoesThroughALinkOrAFolder) {
    QTemporaryDir dir;
    const QString d = dir.path(), file = d + "/w.ddf", temp = file + "T";
    Touch(d + "/outside");
    Touch(file);
    struct Case {
        const char* what;
        // A std::function and not a plain pointer, because the lambdas capture the paths.
        std::function<void()> plant;
    };
    const Case cases[] = {
        {"no temporary", [] {}},
        {"a link", [&] { ASSERT_TRUE(QFile::link(d + "/outside", temp)); }},
        {"a folder", [&] { ASSERT_TRUE(QDir(d).mkdir("w.ddfT")); }},
    };
    for (const Case& c : cases) {
        c.plant();
        // Left out when nothing is planted: a first piece would then create the temporary, and the
        // Publish below would succeed.
        if (QFileInfo(temp).isSymLink() || QFileInfo(temp).isDir()) {
            EXPECT_FALSE(SafeFile::AppendPiece(temp.toStdString(), "in", 2, true)) << c.what;
            EXPECT_FALSE(SafeFile::AppendPiece(temp.toStdString(), "in", 2, false)) << c.what;
        }
        EXPECT_NE(SafeFile::Publish(temp.toStdString(), file.toStdString()), SafeFile::kDone) << c.what;
        EXPECT_EQ(Read(file), QByteArray("old")) << c.what;
        EXPECT_EQ(Read(d + "/outside"), QByteArray("old")) << c.what << ": a link's target is never touched";
        // Of these two calls one fits a link and the other a folder. Removing the link leaves its
        // target alone, and the name is free for the next case.
        QFile::remove(temp);
        QDir(d).rmdir("w.ddfT");
    }
}
