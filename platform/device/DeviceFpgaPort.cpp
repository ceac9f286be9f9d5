/*
 * Passes register records and configuration images to the driver nodes through plain read() and
 * write() calls, with the node paths mapped through the root.
 */
#include "platform/device/DeviceFpgaPort.h"

#include "platform/seams/Root.h"

#include <fcntl.h>
#include <unistd.h>

int DeviceFpgaPort::Open() { return ::open(Root::Path(kNode).c_str(), O_RDWR | O_CLOEXEC); }

long DeviceFpgaPort::Read(int fd, const FpgaRecord& cmd, void*, int count) {
    // The driver takes the record as buffer and the data length as count.
    return ::read(fd, const_cast<FpgaRecord*>(&cmd), size_t(count));
}

// As in Read(), count is the length of the data, not of the record, and the separate data pointer
// is unused.
long DeviceFpgaPort::Write(int fd, const FpgaRecord& cmd, const void*, int count) {
    return ::write(fd, &cmd, size_t(count));
}

int DeviceFpgaPort::OpenConfig() { return ::open(Root::Path(kConfigNode).c_str(), O_RDWR | O_CLOEXEC); }

long DeviceFpgaPort::WriteConfig(int cfd, const void* image, unsigned count) {
    return ::write(cfd, image, count);
}

void DeviceFpgaPort::CloseConfig(int cfd) { ::close(cfd); }
