// USBTMC bulk-OUT packet sequences on any bytes: each packet's length comes
// from one byte of the input (times 4, so lengths up to and past one
// 512-byte packet occur), its bytes follow. A negative result resets the
// transport as the reader does after reopening the node.
#include "remote/scpi/usbtmc/UsbtmcTransport.h"

#include <cstdint>
#include <algorithm>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static UsbtmcTransport transport("/dev/usbtmc200");
    transport.USBTMC_Reset();
    size_t i = 0;
    while (i < size) {
        const size_t want = size_t(data[i]) * 4 % 600;
        ++i;
        const size_t len = std::min(want, size - i);
        unsigned char packet[Usbtmc::kPacketSize];
        const size_t n = std::min(len, sizeof packet);
        std::memcpy(packet, data + i, n);
        i += len;
        if (transport.USBTMC_Data_parse(packet, unsigned(n)) < 0) transport.USBTMC_Reset();
    }
    return 0;
}
