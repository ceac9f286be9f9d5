#pragma once
#include "remote/scpi/worker/ScpiMessages.h"

#include <string>

// The VXI-11 server of the SCPI remote control: the core, abort and
// interrupt programs, version 1, on UDP and TCP, device "inst0". Each link
// joins its own writes into messages for the SCPI queue and reads only the
// replies of its own messages. The service runs while a worker does. Connections are read without blocking; links
// and connections are capped, the oldest idle connection closed first.

// Withdraws earlier portmapper entries and registers the programs; 0, or -1
// after the first failure. The entries are withdrawn again at exit.
int vxi11_init();
// The RPC service loop; returns on a stop (0) or a fatal error (-1).
int vxi11_srv_run();
// The service thread's body: registers, serves, and on its end withdraws the
// programs and closes the service's ports and connections.
void* vxi11_srv_run_thread(void*);
// Starts the service thread unless it runs; each worker start calls it.
void vxi11_start();
// Ends the service thread (at most about 2 s), as a worker stop does: the
// programs leave the portmapper and their ports close.
void vxi11_stop();

namespace Vxi11 {
// Where the service is, as the start's ready line names it: "VXI-11 through
// the portmapper (port N)", "VXI-11 on port N alone (...)" when another
// instrument's entries stand there, "VXI-11 on port N (no portmapper)";
// empty while it is not (yet) served.
std::string Whereabouts();

// The service's socket on a configured port (bound to every address, and
// listening for a stream socket: the RPC library's create calls bind and
// listen only a socket they make themselves); RPC_ANYSOCK for port 0, which
// lets the library pick a free port; kNoSocket when the port cannot be had.
constexpr int kNoSocket = -2;
int ServiceSocket(int type, int protocol, unsigned short port);

constexpr long kLink = 5000;  // the first link's id
constexpr long kLastLink = kLink + 0xFFFF;
constexpr int kMaxLinks = 32;
constexpr int kMaxConnections = 64;
// A whole message and room for its RPC framing.
constexpr int kMaxRecord = kScpiMaxMessage + 4096;
constexpr unsigned short kAbortPort = 666;
constexpr unsigned long kMaxRecvSize = 1024;
constexpr long kErrNone = 0;
constexpr long kErrNotAccessible = 3;
constexpr long kErrInvalidLink = 4;
constexpr long kErrOutOfResources = 9;
constexpr long kErrIoTimeout = 15;
constexpr long kFlagEnd = 8;
constexpr long kReasonRequestCount = 1;
constexpr long kReasonEnd = 4;
constexpr const char* kDevice = "inst0";
}  // namespace Vxi11
