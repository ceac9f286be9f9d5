#pragma once
#include "platform/seams/FpgaRecord.h"

// The one road to the FPGAs. Every register or block access is one call with
// the command record and, beside it, the data pointer; the image load goes to
// the configuration node. On the instrument the port is the driver nodes
// "/dev/fpga" and "/dev/FPGA_CFG"; in the simulation (WAVEGEN_ROOT set) it is
// the simulated FPGA pair (SimFpga).
class FpgaPort {
public:
    virtual ~FpgaPort() = default;

    // Opens "/dev/fpga" read-write: a descriptor, or -1 when the node is missing.
    virtual int Open() = 0;
    // One read() or write() of the record with `count` as the count.
    virtual long Read(int fd, const FpgaRecord& cmd, void* data, int count) = 0;
    virtual long Write(int fd, const FpgaRecord& cmd, const void* data, int count) = 0;

    // "/dev/FPGA_CFG": open (-1 when missing), one write of the whole image
    // whose count carries the length in bits 0-27 and the FPGA in bits 28-31
    // (the driver answers 0 on success), close.
    virtual int OpenConfig() = 0;
    virtual long WriteConfig(int cfd, const void* image, unsigned count) = 0;
    virtual void CloseConfig(int cfd) = 0;

    // The port of this process: the simulated pair when simulated, else the nodes.
    static FpgaPort& Current();

    // The key interrupt. Arming sets this process as the owner of the
    // descriptor and adds O_ASYNC (the driver then raises SIGIO for a key),
    // and captures this port and the descriptor for the handler, which must
    // never look up the port or the root. Disarming drops O_ASYNC again.
    static bool ArmKeyInterrupt(int fd);
    static void DisarmKeyInterrupt();
    // The captured port (nullptr while disarmed) and descriptor (-1);
    // async-signal-safe.
    static FpgaPort* KeyPort();
    static int KeyFd();

    static constexpr const char* kNode = "/dev/fpga";
    static constexpr const char* kConfigNode = "/dev/FPGA_CFG";
};
