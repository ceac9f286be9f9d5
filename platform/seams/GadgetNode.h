#pragma once
#include <cstddef>
#include <string>
#include <sys/types.h>

// The PC-link gadget node as the instrument program uses it. On the instrument
// these are open, read, write and close of the driver's character device. In
// the simulation the node is the socket the driver stand-in made
// (platform/sim/GadgetDrivers.h); a PC program connects to it, and the calls keep
// the driver's rules:
// - Read collects the bytes it asks for across the PC's transfers (a longer
//   transfer keeps its rest for the next read); when fewer come and then
//   nothing for 500 ms it returns 0 and drops them; while no PC is connected it
//   waits. A signal ends a wait with -1 and EINTR (the handler must not set
//   SA_RESTART). A PC that went away gives -1 and EIO, and what it sent that
//   no read took goes with it: a new session never reads an earlier one's.
// - Write sends the bytes as one transfer; -1 and EIO without a PC.
// The PC's connection belongs to the node, not to the open file, so closing
// and opening the node again keeps it and the transfers the PC has queued;
// only the rest of a transfer that a read took in part is dropped then.
// A gadget driver that platform/device/RealGadgets.h makes real keeps the
// kernel's node and its calls.
namespace GadgetNode {

constexpr int kReadTimeoutMs = 500;

int Open(const std::string& boardPath);
ssize_t Read(int fd, void* buf, size_t count);
ssize_t Write(int fd, const void* buf, size_t count);
// The USBTMC node's read: one bulk-OUT packet of at most max bytes (the rest
// of a longer transfer comes with the next calls); 0 when nothing came
// within timeoutMs (also while no PC is connected), -1 with errno on an error.
ssize_t ReadPacket(int fd, void* buf, size_t max, int timeoutMs);
void Close(int fd);
// Whether the node is there: the kernel's own for a gadget driver that
// platform/device/RealGadgets.h makes real, else the one under the root.
bool Exists(const std::string& boardPath);
// The path Exists looks at, for a caller that looks often.
std::string HostPath(const std::string& boardPath);

}  // namespace GadgetNode
