#pragma once
#include <QDBusConnection>
#include <QString>

// The D-Bus system bus, where HAL announces USB disks. On the instrument it
// is the machine's system bus; in the simulation it is the bus whose socket
// lies in the root ("/run/dbus/system_bus_socket"), served by the fake HAL
// when one runs, so the PC's own system bus is never used.
namespace SystemBus {

constexpr const char* kSocket = "/run/dbus/system_bus_socket";

QDBusConnection Connection();

}  // namespace SystemBus
