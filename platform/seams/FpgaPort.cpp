/*
 * Chooses between the simulated and the device port on each call, and keeps the key interrupt's
 * port and descriptor in atomics that a signal handler can load without a lookup.
 */
#include "platform/seams/FpgaPort.h"

#include "platform/device/DeviceFpgaPort.h"
#include "platform/seams/Root.h"
#include "platform/sim/SimFpga.h"

#include <atomic>
#include <fcntl.h>
#include <unistd.h>

namespace {
std::atomic<FpgaPort*> gKeyPort{nullptr};
std::atomic<int> gKeyFd{-1};
}  // namespace

FpgaPort& FpgaPort::Current() {
    static DeviceFpgaPort device;
    if (Root::Simulated()) return SimFpga::Instance();
    return device;
}

bool FpgaPort::ArmKeyInterrupt(int fd) {
    if (fd < 0) return false;
    // Captured before the first interrupt can come.
    gKeyFd.store(fd);
    // Stored after the descriptor, so a handler that sees the newly armed port finds its
    // descriptor too.
    gKeyPort.store(&Current());
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETOWN, getpid()) == 0 && fcntl(fd, F_SETFL, flags | O_ASYNC) == 0;
}

void FpgaPort::DisarmKeyInterrupt() {
    gKeyPort.store(nullptr);
    // The exchange leaves -1 behind, so a second disarm returns without touching the descriptor.
    const int fd = gKeyFd.exchange(-1);
    if (fd < 0) return;
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_ASYNC);
}

FpgaPort* FpgaPort::KeyPort() { return gKeyPort.load(); }

int FpgaPort::KeyFd() { return gKeyFd.load(); }
