#pragma once
#include <cstdint>
#include <string>
#include <sys/types.h>

// Resources that belong to the whole host rather than to one process: the
// SCPI message queue, the PC-link ports, the VXI-11 RPC registrations and the
// D-Bus bus that HAL lives on. On the instrument they are the fixed ones; in
// the simulation they are derived from the instrument root (and the ports may
// be set through the environment), so two simulated instruments or parallel
// test processes never share a queue, a port or a registration. Every user
// takes them from here. Written down in platform/HOST-RESOURCES.md.
namespace HostResources {

constexpr key_t kScpiQueueKey = 1025;
constexpr uint16_t kPcLinkPort = 7262;  // TCP and UDP
constexpr unsigned long kVxi11Core = 395183;
constexpr unsigned long kVxi11Abort = 395184;
constexpr unsigned long kVxi11Interrupt = 395185;
constexpr unsigned long kVxi11Version = 1;

// Environment variables of the simulation.
constexpr const char* kPcLinkPortEnv = "WAVEGEN_PCLINK_PORT";
constexpr const char* kVxi11PortEnv = "WAVEGEN_VXI11_PORT";
constexpr const char* kPortmapperEnv = "WAVEGEN_PORTMAPPER";

struct Vxi11 {
    unsigned long core, abort, interrupt, version;
    bool portmapper;  // register the programs with the host's portmapper
    uint16_t port;    // TCP and UDP port of the service; 0: any free port
};

struct Set {
    key_t scpiQueueKey;
    uint16_t pcLinkPort;       // TCP and UDP; 0: any free port
    Vxi11 vxi11;
    std::string dbusAddress;   // empty: the system bus
};

// The resources of an instrument root (empty: the instrument itself) with
// the given variable lookup (getenv in the running program).
Set Derive(const std::string& rootDir, const char* (*env)(const char*));

// The resources of this process: Derive(Root::Dir(), getenv).
Set Current();

}  // namespace HostResources
