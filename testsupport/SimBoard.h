#pragma once
#include "core/hw/CSetParam.h"
#include "platform/seams/FpgaPort.h"
#include "platform/sim/SimFpga.h"
#include "testsupport/TempRoot.h"

#include <unistd.h>

// A fresh simulated board for one test: an instrument root with the stand-in
// FPGA nodes (unless told otherwise), the simulated FPGA pair at power-on,
// and CSetParam's descriptor closed again afterwards.
class SimBoard {
public:
    explicit SimBoard(bool withNodes = true) {
        if (withNodes) {
            root.write(FpgaPort::kNode, {});
            root.write(FpgaPort::kConfigNode, {});
        }
        CloseFd();
        sim().Reset();
    }
    ~SimBoard() {
        CloseFd();
        sim().Reset();
    }
    SimBoard(const SimBoard&) = delete;
    SimBoard& operator=(const SimBoard&) = delete;

    // Opens the port the way Init does, without the bring-up.
    void Open() { CSetParam::fd = FpgaPort::Current().Open(); }
    static SimFpga& sim() { return SimFpga::Instance(); }

    TempRoot root;

private:
    static void CloseFd() {
        FpgaPort::DisarmKeyInterrupt();
        if (CSetParam::fd >= 0) ::close(CSetParam::fd);
        CSetParam::fd = -1;
    }
};
