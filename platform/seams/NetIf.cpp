/*
 * Works the interface name out afresh on each call, so a changed variable or a newly present
 * interface shows in the next answer.
 */
#include "platform/seams/NetIf.h"

#include "platform/seams/Root.h"

#include <cstdlib>
#include <ifaddrs.h>
#include <net/if.h>

namespace NetIf {
namespace {

QString Loopback() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return kInstrumentName;
    QString name = kInstrumentName;
    for (ifaddrs* i = list; i; i = i->ifa_next)
        if (i->ifa_name && (i->ifa_flags & IFF_LOOPBACK)) {
            name = QString::fromLocal8Bit(i->ifa_name);
            break;
        }
    ::freeifaddrs(list);
    // The name was copied out of the list before the list was freed.
    return name;
}

}  // namespace

QString Name() {
    if (!Root::Simulated()) return kInstrumentName;
    if (const char* name = std::getenv(kEnv); name && *name) return QString::fromLocal8Bit(name);
    if (::if_nametoindex(kInstrumentName) != 0) return kInstrumentName;
    return Loopback();
}

}  // namespace NetIf
