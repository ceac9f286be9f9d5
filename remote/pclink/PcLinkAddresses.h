#pragma once
#include "functions/RemoteParamCodes.h"

// The addresses of the PC link's write (command 4) and read (command 5)
// that are not parameter codes, and what each does: one row each, which the
// engine switches on and the code list prints.
namespace PcLinkAddresses {

constexpr unsigned kSerial = 0x800;
constexpr unsigned kDates = 0x801;
constexpr unsigned kKeyLocks = 0x803;
constexpr unsigned kLeds = 0x9F;
constexpr unsigned kIdentity = 0x902;
constexpr unsigned kVersion = 0x903;
constexpr unsigned kFactoryReset = unsigned(RemoteParamCodes::kFactoryReset);
constexpr const char* kVersionText = "1.01.0712";

struct Address {
    unsigned addr;
    const char* write;
    const char* read;
};
inline constexpr Address kAddresses[] = {
    {kLeds, "an FPGA parameter (below)", "0 and the LED word as the panel drives it, 4 bytes (a 0 bit is a lit LED)"},
    {kSerial, "the serial number: the text, at most 31 characters; taken once the calibration file holds it, else -98",
     "0 and the serial number, 32 bytes"},
    {kDates, "an FPGA parameter (below)", "0 and \"S:software date; L:FPGA logic date\", at most 54 bytes"},
    {kKeyLocks, "an FPGA parameter (below)", "0 and the 32 bytes of remote key-lock flags"},
    {kIdentity, "an FPGA parameter (below)",
     "0 and \"product%model\" of the system information, then \"#SN\" and the serial number when there is one, 54 bytes"},
    {kVersion, "an FPGA parameter (below)", "0 and the link's version text, 9 bytes"},
    {kFactoryReset, "0, then the factory reset (the LAN settings kept) and the refresh key", "0, no data"},
};
// Every other address without the parameter-code bit.
constexpr const char* kOtherWrite = "an FPGA parameter of the calibration: 0, or -100 for an address it does not know";
constexpr const char* kOtherRead = "0, no data";

}  // namespace PcLinkAddresses
