#include "platform/seams/GadgetNode.h"

#include "platform/seams/Clock.h"
#include "platform/sim/GadgetDrivers.h"
#include "platform/device/RealGadgets.h"
#include "platform/seams/Root.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace GadgetNode {
namespace {

// The PC hung up: the cable is out, whatever it still has queued.
bool HungUp(int conn) {
    pollfd p{conn, 0, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & POLLHUP) != 0;
}

// What a PC that is gone sent and no read took goes with it: the next
// session starts with the next PC's transfers.
ssize_t Gone(int fd) {
    GadgetDrivers::DropConnection(fd);
    errno = EIO;
    return -1;
}

ssize_t SimRead(int fd, void* buf, size_t count) {
    auto* out = static_cast<unsigned char*>(buf);
    size_t got = 0;
    const int conn = GadgetDrivers::ReadyConnection(fd, out, count, &got);
    if (conn < 0) return -1;
    if (count == 0) return 0;
    // One look for a hang-up per read, after the transfer is taken off the
    // socket rather than before each receive: a link reads packet by packet,
    // and a system call more per packet is a good part of its time. What a
    // gone PC sent still goes with it.
    if (got == count && HungUp(conn)) return Gone(fd);
    constexpr size_t kRest = 65536;
    // A packet's worth: a read of it receives into here whole, the
    // message-header form of the receive costing more than the copy out.
    constexpr size_t kPacket = 512;
    unsigned char spare[kPacket + kRest];
    while (got < count) {
        // A transfer lands in the caller's buffer; what it holds beyond the
        // count goes to the rest, kept for the next read.
        const size_t want = count - got;
        const bool small = want <= kPacket;
        iovec parts[2] = {{out + got, want}, {spare, kRest}};
        msghdr m{};
        m.msg_iov = parts;
        m.msg_iovlen = 2;
        auto receive = [&] { return small ? ::recv(conn, spare, want + kRest, 0) : ::recvmsg(conn, &m, 0); };
        // The connection's receive waits a slice at most: one call takes a
        // transfer that is there or comes soon.
        const int64_t deadline = Clock::NowMs() + kReadTimeoutMs;
        ssize_t n = receive();
        while (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (Clock::NowMs() >= deadline) return 0;  // the bytes of this call are dropped
            if (HungUp(conn)) return Gone(fd);
            n = receive();
        }
        if (n < 0 && errno == EINTR) return -1;
        if (n <= 0 || HungUp(conn)) return Gone(fd);
        const size_t take = std::min(size_t(n), want);
        if (small) std::memcpy(out + got, spare, take);
        got += take;
        if (size_t(n) > take) GadgetDrivers::KeepPending(fd, small ? spare + take : spare, size_t(n) - take);
    }
    return ssize_t(got);
}

bool Readable(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, timeoutMs) > 0;
}

ssize_t SimReadPacket(int fd, unsigned char* out, size_t max, int timeoutMs) {
    if (const size_t got = GadgetDrivers::TakePending(fd, out, max)) return ssize_t(got);
    int conn = GadgetDrivers::Connection(fd, false);
    if (conn < 0) {
        // The handle listens: readable means a PC waits to connect.
        if (!Readable(fd, timeoutMs)) return 0;
        conn = GadgetDrivers::Connection(fd);
        if (conn < 0) return -1;
    }
    if (!Readable(conn, timeoutMs)) return 0;
    unsigned char packet[65536];
    const ssize_t n = ::recv(conn, packet, sizeof packet, 0);
    if (n < 0 && errno == EINTR) return -1;
    if (n <= 0) {
        GadgetDrivers::DropConnection(fd);
        errno = EIO;
        return -1;
    }
    const size_t take = std::min(size_t(n), max);
    std::memcpy(out, packet, take);
    if (size_t(n) > take) GadgetDrivers::KeepPending(fd, packet + take, size_t(n) - take);
    return ssize_t(take);
}

// A handle of a stand-in node. Where a gadget driver is real, its node is a
// plain descriptor, in the simulation too. The handle is looked up first:
// the drivers' setting comes from the environment, and a link reads a
// packet at a time.
bool Simulated(int fd) { return Root::Simulated() && (GadgetDrivers::IsHandle(fd) || !RealGadgets::Any()); }

}  // namespace

ssize_t ReadPacket(int fd, void* buf, size_t max, int timeoutMs) {
    if (fd < 0) {
        errno = EBADF;
        return -1;
    }
    if (Simulated(fd)) return SimReadPacket(fd, static_cast<unsigned char*>(buf), max, timeoutMs);
    if (!Readable(fd, timeoutMs)) return 0;
    return ::read(fd, buf, max);
}

int Open(const std::string& boardPath) {
    if (Root::Simulated() && !RealGadgets::Node(boardPath)) return GadgetDrivers::OpenNode(boardPath);
    return ::open(boardPath.c_str(), O_RDWR | O_CLOEXEC);
}

ssize_t Read(int fd, void* buf, size_t count) {
    if (Simulated(fd)) return SimRead(fd, buf, count);
    return ::read(fd, buf, count);
}

ssize_t Write(int fd, const void* buf, size_t count) {
    if (!Simulated(fd)) return ::write(fd, buf, count);
    const int conn = GadgetDrivers::Connection(fd, false);
    if (conn < 0) {
        errno = EIO;
        return -1;
    }
    return ::send(conn, buf, count, MSG_NOSIGNAL);
}

void Close(int fd) {
    if (fd < 0) return;
    if (Simulated(fd))
        GadgetDrivers::CloseHandle(fd);
    else
        ::close(fd);
}

std::string HostPath(const std::string& boardPath) { return RealGadgets::NodePath(boardPath); }

bool Exists(const std::string& boardPath) {
    struct stat st;
    return ::stat(HostPath(boardPath).c_str(), &st) == 0;
}

}  // namespace GadgetNode
