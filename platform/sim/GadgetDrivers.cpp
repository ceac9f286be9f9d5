#include "platform/sim/GadgetDrivers.h"

#include "platform/seams/CommandRunner.h"
#include "platform/device/RealGadgets.h"
#include "platform/seams/Root.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <vector>
#include <mutex>
#include <sys/socket.h>
#include <sys/un.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

namespace GadgetDrivers {
namespace {

struct Node {
    int listen = -1;
    int conn = -1;  // the PC's connection, -1 before it connected
    std::vector<unsigned char> pending;
};

std::mutex gLock;
std::map<std::string, Node>& Nodes() {  // host path -> node
    static std::map<std::string, Node> nodes;
    return nodes;
}

// Handles OpenNode gave out -> the host path of their node.
std::map<int, std::string>& Handles() {
    static std::map<int, std::string> handles;
    return handles;
}

// The host path of a handle's node, empty for one OpenNode never gave out;
// with gLock held. A reference: every read of the node asks for it.
const std::string& PathOf(int handle) {
    static const std::string none;
    const auto known = Handles().find(handle);
    return known != Handles().end() ? known->second : none;
}

// A read waits for the PC in slices of this, so a signal or the caller's
// deadline is seen between them.
constexpr int kReceiveSliceMs = 10;

void SetReceiveSlice(int conn) {
    timeval slice{0, kReceiveSliceMs * 1000};
    ::setsockopt(conn, SOL_SOCKET, SO_RCVTIMEO, &slice, sizeof slice);
}

void CloseNode(Node& n) {
    ::close(n.listen);
    if (n.conn >= 0) ::close(n.conn);
}

int MakeNode(const std::string& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof(addr.sun_path)) return 1;
    path.copy(addr.sun_path, path.size());
    std::lock_guard<std::mutex> guard(gLock);
    if (Nodes().count(path)) return 0;
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) return 1;
    ::unlink(path.c_str());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || ::listen(fd, 4) != 0) {
        ::close(fd);
        return 1;
    }
    Nodes()[path].listen = fd;
    return 0;
}

int RemoveNode(const std::string& path) {
    std::lock_guard<std::mutex> guard(gLock);
    auto it = Nodes().find(path);
    if (it == Nodes().end()) return 1;  // not loaded
    CloseNode(it->second);
    ::unlink(path.c_str());
    Nodes().erase(it);
    return 0;
}

}  // namespace

std::string NodeOf(const std::string& module) {
    if (module == "hostlink") return kPcLinkNode;
    if (module == "g_usbtmc") return kUsbtmcNode;
    return {};
}

void InstallSimulation() {
    CommandRunner::SetEffect("modprobe", [](const CommandRunner::Args& args) {
        const std::string node = NodeOf(RealGadgets::ModuleOfCommand(args));
        return node.empty() ? 0 : MakeNode(Root::Path(node));
    });
    CommandRunner::SetEffect("rmmod", [](const CommandRunner::Args& args) {
        const std::string node = NodeOf(RealGadgets::ModuleOfCommand(args));
        return node.empty() ? 0 : RemoveNode(Root::Path(node));
    });
}

void RemoveSimulation() {
    CommandRunner::SetEffect("modprobe", nullptr);
    CommandRunner::SetEffect("rmmod", nullptr);
    std::lock_guard<std::mutex> guard(gLock);
    for (auto& [path, node] : Nodes()) {
        CloseNode(node);
        ::unlink(path.c_str());
    }
    Nodes().clear();
}

int OpenNode(const std::string& boardPath) {
    std::lock_guard<std::mutex> guard(gLock);
    auto it = Nodes().find(Root::Path(boardPath));
    if (it == Nodes().end()) {
        errno = ENOENT;
        return -1;
    }
    const int handle = ::fcntl(it->second.listen, F_DUPFD_CLOEXEC, 0);
    if (handle < 0) return -1;
    Handles()[handle] = it->first;
    // The PC-link driver drops at open what it holds and no read took: the
    // rest of a transfer read in part. Transfers still queued at the PC stay.
    if (boardPath == kPcLinkNode) it->second.pending.clear();
    return handle;
}

void CloseHandle(int handle) {
    {
        std::lock_guard<std::mutex> guard(gLock);
        Handles().erase(handle);
    }
    ::close(handle);
}

bool IsHandle(int fd) {
    std::lock_guard<std::mutex> guard(gLock);
    return Handles().count(fd) != 0;
}

bool IsOpen(const std::string& boardPath) {
    std::lock_guard<std::mutex> guard(gLock);
    const std::string host = Root::Path(boardPath);
    for (const auto& [handle, path] : Handles())
        if (path == host) return true;
    return false;
}

int Connection(int handle, bool accept) {
    std::string path;
    {
        std::lock_guard<std::mutex> guard(gLock);
        // Every read asks: the path is copied only for a wait.
        const std::string& known = PathOf(handle);
        auto it = Nodes().find(known);
        if (it != Nodes().end() && it->second.conn >= 0) return it->second.conn;
        path = known;
    }
    if (!accept) return -1;
    // Waits on the handle itself, outside the lock.
    const int conn = ::accept4(handle, nullptr, nullptr, SOCK_CLOEXEC);
    if (conn < 0) return -1;
    std::lock_guard<std::mutex> guard(gLock);
    auto it = Nodes().find(path);
    if (it == Nodes().end()) {  // unloaded meanwhile
        ::close(conn);
        errno = EIO;
        return -1;
    }
    if (it->second.conn >= 0) ::close(it->second.conn);
    SetReceiveSlice(conn);
    it->second.conn = conn;
    it->second.pending.clear();
    return conn;
}

void DropConnection(int handle) {
    std::lock_guard<std::mutex> guard(gLock);
    auto it = Nodes().find(PathOf(handle));
    if (it == Nodes().end() || it->second.conn < 0) return;
    ::close(it->second.conn);
    it->second.conn = -1;
    it->second.pending.clear();
}

namespace {

size_t TakeFrom(std::vector<unsigned char>& p, unsigned char* out, size_t max) {
    const size_t n = std::min(max, p.size());
    if (n == 0) return 0;
    std::memcpy(out, p.data(), n);
    p.erase(p.begin(), p.begin() + long(n));
    return n;
}

}  // namespace

size_t TakePending(int handle, unsigned char* out, size_t max) {
    std::lock_guard<std::mutex> guard(gLock);
    auto it = Nodes().find(PathOf(handle));
    return it == Nodes().end() ? 0 : TakeFrom(it->second.pending, out, max);
}

int ReadyConnection(int handle, unsigned char* out, size_t max, size_t* took) {
    *took = 0;
    {
        // A link reads packet by packet: while the PC is there, one look.
        std::lock_guard<std::mutex> guard(gLock);
        auto it = Nodes().find(PathOf(handle));
        if (it != Nodes().end() && it->second.conn >= 0) {
            *took = TakeFrom(it->second.pending, out, max);
            return it->second.conn;
        }
    }
    const int conn = Connection(handle);
    if (conn >= 0) *took = TakePending(handle, out, max);
    return conn;
}

void KeepPending(int handle, const unsigned char* bytes, size_t n) {
    std::lock_guard<std::mutex> guard(gLock);
    auto it = Nodes().find(PathOf(handle));
    if (it != Nodes().end()) it->second.pending.insert(it->second.pending.end(), bytes, bytes + n);
}

}  // namespace GadgetDrivers
