#include "testsupport/FakeHalBus.h"

#include "platform/seams/Root.h"
#include "platform/seams/SystemBus.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

namespace {
constexpr const char* kHal = "org.freedesktop.Hal";
constexpr const char* kManager = "/org/freedesktop/Hal/Manager";
}  // namespace

FakeHalBus::FakeHalBus(bool withHal) : address_(QString::fromStdString(SystemBus::Address())) {
    const QString socket = Root::Path(QString(SystemBus::kSocketPath));
    // The bus daemon does not create missing folders for its socket, so the folder has to exist
    // before the start.
    QDir().mkpath(QFileInfo(socket).path());
    daemon_ = std::make_unique<QProcess>();
    // It complains about the descriptor limit it may not raise; nothing else.
    daemon_->setStandardErrorFile(QProcess::nullDevice());
    daemon_->start("dbus-daemon", {"--nofork", "--config-file=" WAVEGEN_SOURCE_DIR "/tools/fakehal/bus.conf",
                                   "--address=" + address_, "--print-address"});
    // The daemon prints its address once it listens.
    if (!daemon_->waitForStarted(10000) || !daemon_->waitForReadyRead(10000)) return;
    if (!withHal) {
        running_ = true;
        return;
    }
    hal_ = std::make_unique<QProcess>();
    hal_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    hal_->start(WAVEGEN_FAKEHAL, QStringList());
    // An early return leaves running_ false; the destructor still stops whatever was started.
    if (!hal_->waitForStarted(10000) || !hal_->waitForReadyRead(10000)) return;
    running_ = hal_->readAllStandardOutput().contains("ready");
}

FakeHalBus::~FakeHalBus() {
    // The HAL process goes first, while its bus still exists. hal_ is null when the bus runs alone
    // or the daemon did not come up.
    for (QProcess* p : {hal_.get(), daemon_.get()}) {
        if (!p) continue;
        p->terminate();
        // The second wait collects the killed process, so that no QProcess is destroyed while its
        // child still runs.
        if (!p->waitForFinished(5000)) p->kill(), p->waitForFinished(5000);
    }
}

QString FakeHalBus::VolumeUdi(const QString& name) { return "/org/freedesktop/Hal/devices/volume_" + name; }

bool FakeHalBus::Call(const char* method, const QVariantList& args) {
    QDBusMessage call = QDBusMessage::createMethodCall(kHal, kManager, "org.wavegen.FakeHal", method);
    call.setArguments(args);
    const QDBusMessage reply = SystemBus::Connection().call(call, QDBus::Block, 10000);
    // An error reply, 10 s without an answer, an empty reply and a first argument of false all
    // come out as false.
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().first().toBool();
}

bool FakeHalBus::Plug(const QString& name) { return Call("Plug", {name}); }
bool FakeHalBus::Unplug(const QString& name) { return Call("Unplug", {name}); }
bool FakeHalBus::Emit(const QString& kind, const QString& udi) { return Call("Emit", {kind, udi}); }

bool FakeHalBus::WaitFor(const std::function<bool()>& condition, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        // The time is checked after the condition, so a condition that already holds succeeds even
        // with ms 0.
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents returns at once when nothing is pending; the sleep keeps the loop from
        // spinning.
        QThread::msleep(2);
    }
    return true;
}
