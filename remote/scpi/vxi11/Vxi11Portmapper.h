#pragma once
#include "platform/seams/HostResources.h"

#include <cstdint>

// The host's portmapper is shared by every instrument on it, and the VXI-11
// programs have one number each: the entries of an instrument that still
// serves are never taken or removed by another. An entry is live when
// something holds its port (a TCP port that takes a connection, a UDP port
// bound); an entry whose server has gone is stale.
namespace Vxi11Portmapper {

// Whether a live entry of the programs stands; the stale ones are withdrawn.
bool OthersServe(const HostResources::Vxi11& programs);

// Withdraws the programs' entries that name the given ports (this process's
// own), no other.
void WithdrawOwn(const HostResources::Vxi11& programs, uint16_t udpPort, uint16_t tcpPort);

}  // namespace Vxi11Portmapper
