#pragma once
#include <QProcess>
#include <QString>
#include <functional>
#include <memory>

// The simulated board's private system bus for one test: a dbus-daemon on
// the address the instrument root gives, and (unless told otherwise) the
// fake HAL daemon owning "org.freedesktop.Hal" on it. Needs a TempRoot that
// lives longer. Disks are laid out by the test; Plug and Unplug only do
// what HAL does: the Device object and the signal.
class FakeHalBus {
public:
    explicit FakeHalBus(bool withHal = true);
    ~FakeHalBus();
    FakeHalBus(const FakeHalBus&) = delete;
    FakeHalBus& operator=(const FakeHalBus&) = delete;

    bool running() const { return running_; }
    QString address() const { return address_; }

    bool Plug(const QString& name);
    bool Unplug(const QString& name);
    bool Emit(const QString& kind, const QString& udi);

    static QString VolumeUdi(const QString& name);
    // Runs the event loop until the condition holds or the time is up.
    static bool WaitFor(const std::function<bool()>& condition, int ms = 5000);

private:
    bool Call(const char* method, const QVariantList& args);

    QString address_;
    std::unique_ptr<QProcess> daemon_;
    std::unique_ptr<QProcess> hal_;
    bool running_ = false;
};
