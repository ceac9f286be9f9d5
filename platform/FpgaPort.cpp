/*
 * Picks the simulated FPGA pair when a root is set, otherwise the device port.
 */
#include "platform/FpgaPort.h"

#include "platform/DeviceFpgaPort.h"
#include "platform/Root.h"
#include "platform/SimFpga.h"

FpgaPort& FpgaPort::Current() {
    static DeviceFpgaPort device;
    if (Root::Simulated()) return SimFpga::Instance();
    return device;
}
