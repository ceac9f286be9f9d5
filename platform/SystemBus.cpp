#include "platform/SystemBus.h"

#include "platform/HostResources.h"
#include "platform/Root.h"

namespace SystemBus {

std::string Address() { return HostResources::Current().dbusAddress; }

QDBusConnection Connection() {
    if (!Root::Simulated()) return QDBusConnection::systemBus();
    const QString address = QString::fromStdString(Address());
    // Named by the address: a new root gets its own connection.
    return QDBusConnection::connectToBus(address, "wavegen-system:" + address);
}

}  // namespace SystemBus
