#include "platform/SystemBus.h"

#include "platform/Root.h"

namespace SystemBus {

QDBusConnection Connection() {
    if (!Root::Simulated()) return QDBusConnection::systemBus();
    // One named connection per root; an unserved socket gives a disconnected
    // connection whose lastError() says why.
    const QString address = "unix:path=" + Root::Path(QString(kSocket));
    return QDBusConnection::connectToBus(address, "wavegen-system:" + Root::Dir());
}

}  // namespace SystemBus
