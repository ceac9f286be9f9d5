#pragma once
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QMap>
#include <QObject>
#include <QString>

// A stand-in of the board's HAL daemon on the simulation's private system
// bus: the Manager with its two signals, one Device object per plugged
// volume, and a control interface through which tools/hal-ctl and tests plug
// and unplug disks or send raw signals.
class FakeHal : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kService = "org.freedesktop.Hal";
    static constexpr const char* kManagerPath = "/org/freedesktop/Hal/Manager";
    static constexpr const char* kVolumePrefix = "/org/freedesktop/Hal/devices/volume_";

    explicit FakeHal(QDBusConnection bus);
    // Registers the objects, then takes the service name.
    bool Start(QString* error);

    // Disk names are plain words ("sda", "sdb1"): they become object paths.
    static bool ValidName(const QString& name);

    bool Plug(const QString& name);
    bool Unplug(const QString& name);
    bool Emit(const QString& kind, const QString& udi);

signals:
    void DeviceAdded(const QString& udi);
    void DeviceRemoved(const QString& udi);

private:
    QDBusConnection bus_;
    QMap<QString, QObject*> devices_;
};

class FakeHalManagerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Hal.Manager")
public:
    explicit FakeHalManagerAdaptor(FakeHal* hal);
signals:
    void DeviceAdded(const QString& udi);
    void DeviceRemoved(const QString& udi);
};

class FakeHalControlAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.wavegen.FakeHal")
public:
    explicit FakeHalControlAdaptor(FakeHal* hal) : QDBusAbstractAdaptor(hal), hal_(hal) {}
public slots:
    bool Plug(const QString& name) { return hal_->Plug(name); }
    bool Unplug(const QString& name) { return hal_->Unplug(name); }
    bool Emit(const QString& kind, const QString& udi) { return hal_->Emit(kind, udi); }
private:
    FakeHal* hal_;
};

class FakeHalDeviceAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Hal.Device")
public:
    FakeHalDeviceAdaptor(QObject* device, const QString& udi) : QDBusAbstractAdaptor(device), udi_(udi) {}
public slots:
    // The one property the stand-in knows.
    QString GetPropertyString(const QString& key) { return key == "info.udi" ? udi_ : QString(); }
private:
    QString udi_;
};
