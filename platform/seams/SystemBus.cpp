#include "platform/seams/SystemBus.h"

#include "platform/seams/HostResources.h"
#include "platform/seams/Root.h"

namespace SystemBus {

std::string Address() { return HostResources::Current().dbusAddress; }

QDBusConnection Connection() {
    if (!Root::Simulated()) return QDBusConnection::systemBus();
    const QString address = QString::fromStdString(Address());
    // Named by the address: a new root gets its own connection.
    return QDBusConnection::connectToBus(address, "wavegen-system:" + address);
}

}  // namespace SystemBus
