/*
 * Hooks modprobe and rmmod in the command runner so that loading a gadget module opens a listening
 * socket at its node's host path, and unloading closes and unlinks it. Each hook takes the module
 * from the arguments, looks up its board path and maps that through the root. The open descriptors
 * stay in one map under a mutex, because a node accepts connections only while its socket is open.
 */
#include "platform/GadgetDrivers.h"

#include "platform/CommandRunner.h"
#include "platform/Root.h"

#include <map>
#include <mutex>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace GadgetDrivers {
namespace {

std::mutex gLock;
std::map<std::string, int>& Nodes() {  // host path -> listening socket
    static std::map<std::string, int> nodes;
    return nodes;
}

// The module named by the arguments after the program, skipping options.
std::string ModuleOf(const CommandRunner::Args& args) {
    // Starts at 1 to pass over the program name: "rmmod -f hostlink" gives "hostlink".
    for (size_t i = 1; i < args.size(); ++i)
        if (!args[i].empty() && args[i][0] != '-') return args[i];
    return {};
}

int MakeNode(const std::string& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // A path of exactly the buffer's size is refused too, since the terminating zero comes from
    // the zeroed address and copy() adds none.
    if (path.size() >= sizeof(addr.sun_path)) return 1;
    path.copy(addr.sun_path, path.size());
    std::lock_guard<std::mutex> guard(gLock);
    // Loading a module twice succeeds and keeps the first socket; returning here also keeps the
    // unlink below away from a live node.
    if (Nodes().count(path)) return 0;
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) return 1;
    ::unlink(path.c_str());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || ::listen(fd, 4) != 0) {
        ::close(fd);
        return 1;
    }
    Nodes()[path] = fd;
    return 0;
}

int RemoveNode(const std::string& path) {
    std::lock_guard<std::mutex> guard(gLock);
    auto it = Nodes().find(path);
    if (it == Nodes().end()) return 1;  // not loaded
    ::close(it->second);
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
        const std::string node = NodeOf(ModuleOf(args));
        // Modules without a node report success and have no other effect.
        return node.empty() ? 0 : MakeNode(Root::Path(node));
    });
    CommandRunner::SetEffect("rmmod", [](const CommandRunner::Args& args) {
        const std::string node = NodeOf(ModuleOf(args));
        return node.empty() ? 0 : RemoveNode(Root::Path(node));
    });
}

void RemoveSimulation() {
    CommandRunner::SetEffect("modprobe", nullptr);
    CommandRunner::SetEffect("rmmod", nullptr);
    std::lock_guard<std::mutex> guard(gLock);
    for (auto& [path, fd] : Nodes()) {
        ::close(fd);
        ::unlink(path.c_str());
    }
    Nodes().clear();
}

}  // namespace GadgetDrivers
