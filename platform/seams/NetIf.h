#pragma once
#include <QString>

// The Ethernet interface whose addresses the system reports and compares
// with: "eth0" on the instrument. A PC may lack it, so the simulation takes
// the interface named by WAVEGEN_NETIF, else "eth0" when the PC has one,
// else the loopback interface.
namespace NetIf {

constexpr const char* kInstrumentName = "eth0";
constexpr const char* kEnv = "WAVEGEN_NETIF";

QString Name();

}  // namespace NetIf
