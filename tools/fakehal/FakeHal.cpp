#include "tools/fakehal/FakeHal.h"

#include <QDBusError>
#include <QDBusObjectPath>
#include <QRegularExpression>

FakeHalManagerAdaptor::FakeHalManagerAdaptor(FakeHal* hal) : QDBusAbstractAdaptor(hal) {
    // Signal to signal: what FakeHal emits is emitted again by the adaptor, whose signals Qt sends
    // out on the bus.
    connect(hal, &FakeHal::DeviceAdded, this, &FakeHalManagerAdaptor::DeviceAdded);
    connect(hal, &FakeHal::DeviceRemoved, this, &FakeHalManagerAdaptor::DeviceRemoved);
}

FakeHal::FakeHal(QDBusConnection bus) : bus_(bus) {
    new FakeHalManagerAdaptor(this);
    new FakeHalControlAdaptor(this);
}

bool FakeHal::Start(QString* error) {
    if (!bus_.isConnected()) {
        *error = bus_.lastError().message();
        return false;
    }
    // The object is registered before the name is claimed, so a client that waits for the service
    // finds the manager already there.
    if (!bus_.registerObject(kManagerPath, this) || !bus_.registerService(kService)) {
        *error = bus_.lastError().message();
        return false;
    }
    return true;
}

// The name becomes the last part of an object path, where D-Bus allows only letters, digits and
// underscores: usb_1 passes, usb-1 does not.
bool FakeHal::ValidName(const QString& name) {
    static const QRegularExpression word("^[A-Za-z0-9_]{1,32}$");
    return word.match(name).hasMatch();
}

bool FakeHal::Plug(const QString& name) {
    if (!ValidName(name) || devices_.contains(name)) return false;
    const QString udi = kVolumePrefix + name;
    auto* device = new QObject(this);
    new FakeHalDeviceAdaptor(device, udi);
    if (!bus_.registerObject(udi, device)) {
        delete device;
        return false;
    }
    // The signal comes after the registration, so a client may query the new device as soon as it
    // hears of it.
    devices_.insert(name, device);
    emit DeviceAdded(udi);
    return true;
}

bool FakeHal::Unplug(const QString& name) {
    // Takes the entry out of the map in the same step; an unknown name gives null and no signal.
    QObject* device = devices_.take(name);
    if (!device) return false;
    const QString udi = kVolumePrefix + name;
    bus_.unregisterObject(udi);
    delete device;
    emit DeviceRemoved(udi);
    return true;
}

// Sends a bare signal and leaves the map of volumes alone, so the path need not belong to a
// plugged volume.
bool FakeHal::Emit(const QString& kind, const QString& udi) {
    // QDBusObjectPath empties a path that is not valid, so this test refuses more than a missing
    // first slash.
    if (!QDBusObjectPath(udi).path().startsWith('/')) return false;
    if (kind == "added")
        emit DeviceAdded(udi);
    else if (kind == "removed")
        emit DeviceRemoved(udi);
    else
        return false;
    return true;
}
