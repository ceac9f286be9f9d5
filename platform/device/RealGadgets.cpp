/*
 * Decides which gadget modules, commands and device nodes bypass the simulation. Commands and node
 * paths are first reduced to a module name, and Module() then requires a simulated root, an entry
 * in the driver table and the name in the environment list. NodePath() uses that verdict to leave
 * a real node's path unmapped.
 */
#include "platform/device/RealGadgets.h"

#include "platform/seams/Root.h"

#include <cstdlib>
#include <cstring>

namespace RealGadgets {
namespace {

struct Driver {
    const char* module;
    const char* nodePrefix;
};
constexpr Driver kDrivers[] = {{"hostlink", "/dev/DDS"}, {"g_usbtmc", "/dev/usbtmc"}};

bool Listed(const std::string& module) {
    const char* setting = std::getenv(kSetting);
    if (!setting || module.empty()) return false;
    // Commas at both ends make only whole names match: ",hostlink,g_usbtmc," does not contain
    // ",usbtmc,". Spaces are not trimmed, so "hostlink, g_usbtmc" lists only the first.
    const std::string list = std::string(",") + setting + ",";
    return list.find("," + module + ",") != std::string::npos;
}

bool IsDriver(const std::string& module) {
    for (const Driver& d : kDrivers)
        if (module == d.module) return true;
    return false;
}

}  // namespace

std::string ModuleOfCommand(const CommandRunner::Args& args) {
    for (size_t i = 1; i < args.size(); ++i)
        if (!args[i].empty() && args[i][0] != '-') return args[i];
    return {};
}

std::string ModuleOfNode(const std::string& boardPath) {
    // The rest of the name may not contain a slash: "/dev/usbtmc200" gives "g_usbtmc",
    // "/dev/usbtmc/0" gives nothing.
    for (const Driver& d : kDrivers)
        if (boardPath.compare(0, std::strlen(d.nodePrefix), d.nodePrefix) == 0 &&
            boardPath.find('/', std::strlen(d.nodePrefix)) == std::string::npos)
            return d.module;
    return {};
}

bool Module(const std::string& module) { return Root::Simulated() && IsDriver(module) && Listed(module); }

bool Any() {
    for (const Driver& d : kDrivers)
        if (Module(d.module)) return true;
    return false;
}

bool Node(const std::string& boardPath) { return Module(ModuleOfNode(boardPath)); }

bool Command(const CommandRunner::Args& args) {
    if (args.empty() || (args[0] != "modprobe" && args[0] != "rmmod")) return false;
    return Module(ModuleOfCommand(args));
}

std::string NodePath(const std::string& boardPath) {
    return Node(boardPath) ? boardPath : Root::Path(boardPath);
}

}  // namespace RealGadgets
