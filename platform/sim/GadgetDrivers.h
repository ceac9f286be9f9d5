#pragma once
#include <cstddef>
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

// The node's side of the simulation, for platform/GadgetNode. A handle is a
// duplicate of the node's listening socket; -1 (errno ENOENT) while the
// driver is not loaded. Opening the PC-link node drops its pending bytes.
int OpenNode(const std::string& boardPath);
void CloseHandle(int handle);
// A handle OpenNode gave out and that is not closed yet.
bool IsHandle(int fd);
// Whether the instrument holds the node open (a reader has started on it).
bool IsOpen(const std::string& boardPath);
// The PC's connection to the handle's node; the first use waits for the PC
// unless accept is false (-1 then). A signal ends the wait: -1 and EINTR.
// A receive on it that waits returns EAGAIN after a slice of 10 ms.
int Connection(int handle, bool accept = true);
void DropConnection(int handle);
// Bytes of a PC transfer that a read did not take, kept for the next one.
size_t TakePending(int handle, unsigned char* out, size_t max);
void KeepPending(int handle, const unsigned char* bytes, size_t n);
// Connection, then TakePending into *took bytes of out.
int ReadyConnection(int handle, unsigned char* out, size_t max, size_t* took);

}  // namespace GadgetDrivers
