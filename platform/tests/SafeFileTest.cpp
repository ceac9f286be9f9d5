#include "platform/seams/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace {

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
    std::mt19937 random(7);
    for (int kill = 0; kill < 30; ++kill) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            while (true) SafeFile::Write(path, image.data(), image.size(), 0644);
        }
        usleep(std::uniform_int_distribution<useconds_t>(0, 3000)(random));
        ::kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    ASSERT_EQ(SafeFile::Write(path, image.data(), image.size(), 0644), SafeFile::kDone);
    EXPECT_EQ(Entries(dir.path()), QStringList{"Parm.dat"});
}
