#pragma once
// The PC's end of a gadget node stand-in: a Unix SOCK_SEQPACKET socket, one
// send a transfer. The descriptor, or -1 (errno set) when nothing listens.
#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

inline int ConnectNode(const QString& hostPath) {
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const QByteArray p = hostPath.toLocal8Bit();
    std::memcpy(a.sun_path, p.constData(), std::min(size_t(p.size()), sizeof a.sun_path - 1));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
    const int e = errno;
    ::close(fd);
    errno = e;
    return -1;
}
