/*
 * Checks that RegularFile opens and reads regular files, directly or through a symbolic link, and
 * refuses a fifo, a socket, a folder, a missing name and a character device. The same refused
 * names go to both Read and Open. The fifo has no writer, so an ordinary blocking open of it would
 * hang the test.
 */
#include "platform/seams/RegularFile.h"

#include <QDir>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

TEST(RegularFile, ReadsOnlyRegularFilesAndNeverBlocks) {
    QTemporaryDir dir;
    const std::string base = dir.path().toStdString();
    const std::string file = base + "/file", fifo = base + "/fifo", sock = base + "/sock", link = base + "/link";
    {
        // The inner scope closes the file, which flushes its buffer before anything reads it.
        QFile f(QString::fromStdString(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("0123456789");
    }
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // copy adds no terminator; the zeroed struct and the byte left over provide it.
    sock.copy(addr.sun_path, sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);

    QByteArray got;
    EXPECT_TRUE(RegularFile::Read(file, 100, got));
    EXPECT_EQ(got, QByteArray("0123456789"));
    EXPECT_TRUE(RegularFile::Read(file, 4, got));
    EXPECT_EQ(got, QByteArray("0123")) << "at most the bytes asked for";
    EXPECT_TRUE(RegularFile::Read(link, 100, got)) << "a link to a regular file is one";
    for (const std::string& refused : {fifo, sock, base, base + "/missing", std::string("/dev/null")}) {
        EXPECT_FALSE(RegularFile::Read(refused, 100, got)) << refused;
        EXPECT_EQ(RegularFile::Open(refused), -1) << refused;
    }
    // The same object is used for a refusal and then a success, so a refused file must leave it
    // closed.
    QFile f;
    EXPECT_FALSE(RegularFile::Open(f, QString::fromStdString(fifo)));
    ASSERT_TRUE(RegularFile::Open(f, QString::fromStdString(file)));
    EXPECT_EQ(f.readAll(), QByteArray("0123456789"));
    const int fd = RegularFile::Open(file);
    ASSERT_GE(fd, 0);
    // O_NONBLOCK gets an open past a fifo, but it must not remain on the descriptor handed out.
    EXPECT_FALSE(fcntl(fd, F_GETFL) & O_NONBLOCK) << "reads block as usual";
    EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
    ::close(fd);
    ::close(s);
}
