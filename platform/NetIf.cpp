/*
 * Chooses the network interface name: the fixed one on the instrument, and in the simulation a
 * non-empty environment override, then the fixed name if the host has it, then the first loopback.
 */
#include "platform/NetIf.h"

#include "platform/Root.h"

#include <QNetworkInterface>

#include <cstdlib>

namespace NetIf {

QString Name() {
    if (!Root::Simulated()) return kInstrumentName;
    if (const char* name = std::getenv(kEnv); name && *name) return QString::fromLocal8Bit(name);
    if (QNetworkInterface::interfaceFromName(kInstrumentName).isValid()) return kInstrumentName;
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces())
        if (i.flags() & QNetworkInterface::IsLoopBack) return i.name();
    return kInstrumentName;
}

}  // namespace NetIf
