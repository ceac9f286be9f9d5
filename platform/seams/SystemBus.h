#pragma once
#include <QDBusConnection>
#include <string>

// The D-Bus system bus, on which the HAL service lives. On the instrument it
// is the board's own bus. In the simulation it is a private bus whose socket
// lies in the instrument root, so two simulated instruments, and tests, never
// share one and the PC's own system bus is never used.
namespace SystemBus {

// The bus address: empty on the instrument (the library's default), else
// "unix:path=" + the mapped socket path.
std::string Address();

// The board path of the private bus's socket in the simulation.
constexpr const char* kSocketPath = "/run/dbus/system_bus_socket";

// The connection to use for every system-bus call and signal.
QDBusConnection Connection();

}  // namespace SystemBus
