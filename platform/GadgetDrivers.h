#pragma once
#include <string>

// The simulated effect of loading and unloading the USB gadget drivers:
// "modprobe hostlink" makes the PC-link node "/dev/DDS200M", "modprobe
// g_usbtmc" the USBTMC node "/dev/usbtmc200" (the delivered model), and
// "rmmod -f" removes them again. The nodes are SOCK_SEQPACKET sockets, so a
// read keeps the packet boundaries of the real node. Registered with the
// command runner; on the instrument nothing of this runs.
namespace GadgetDrivers {

constexpr const char* kPcLinkNode = "/dev/DDS200M";
constexpr const char* kUsbtmcNode = "/dev/usbtmc200";

// Board path of the node a driver makes, empty for other modules.
std::string NodeOf(const std::string& module);

void InstallSimulation();
void RemoveSimulation();

}  // namespace GadgetDrivers
