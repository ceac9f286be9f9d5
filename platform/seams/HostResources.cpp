#include "platform/seams/HostResources.h"

#include "platform/seams/Root.h"
#include "platform/seams/SystemBus.h"

#include <cerrno>
#include <cstdlib>

namespace HostResources {
namespace {

// The FNV-1a hash of the root folder's name: the same root always gets the
// same key, two roots practically never one key.
key_t QueueKeyOf(const std::string& rootDir) {
    uint32_t h = 2166136261u;
    for (unsigned char c : rootDir) h = (h ^ c) * 16777619u;
    // Positive, clear of the instrument's key and of IPC_PRIVATE.
    key_t key = key_t((h & 0x3FFFFFFFu) | 0x40000000u);
    return key == kScpiQueueKey ? key + 1 : key;
}

// A port from the environment: decimal 0-65535, else the fallback.
uint16_t PortFrom(const char* text, uint16_t fallback) {
    if (!text || *text < '0' || *text > '9') return fallback;
    errno = 0;
    char* end = nullptr;
    const unsigned long v = std::strtoul(text, &end, 10);
    if (errno != 0 || *end != '\0' || v > 65535) return fallback;
    return uint16_t(v);
}

const char* GetEnv(const char* name) { return std::getenv(name); }

}  // namespace

Set Derive(const std::string& rootDir, const char* (*env)(const char*)) {
    Set s{kScpiQueueKey, kPcLinkPort, {kVxi11Core, kVxi11Abort, kVxi11Interrupt, kVxi11Version, true, 0}, ""};
    if (rootDir.empty()) return s;
    s.scpiQueueKey = QueueKeyOf(rootDir);
    s.pcLinkPort = PortFrom(env(kPcLinkPortEnv), 0);
    s.vxi11.port = PortFrom(env(kVxi11PortEnv), 0);
    const char* portmapper = env(kPortmapperEnv);
    s.vxi11.portmapper = portmapper && std::string(portmapper) == "1";
    s.dbusAddress = "unix:path=" + rootDir + SystemBus::kSocketPath;
    return s;
}

Set Current() { return Derive(Root::Dir().toStdString(), GetEnv); }

}  // namespace HostResources
