#include "Param/CLan.h"
#include "core/CSetParam.h"
#include "core/CSysParam.h"
#include "core/HWinfoStore.h"
#include "platform/ClockTimer.h"
#include "platform/FpgaControlSocket.h"
#include "platform/Root.h"
#include "shell/AppFonts.h"

#include <QApplication>
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int gStopPipe[2] = {-1, -1};

void OnStopSignal(int) {
    const char byte = 1;
    const ssize_t ignored = ::write(gStopPipe[1], &byte, 1);
    (void)ignored;
}

// SIGINT and SIGTERM end the event loop on the GUI thread.
void QuitOnStopSignals(QApplication& app) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gStopPipe) != 0) return;
    auto* notifier = new QSocketNotifier(gStopPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, &QApplication::quit);
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    Root::Reload();
    QApplication app(argc, argv);
    AppFonts::Register();
    QuitOnStopSignals(app);

    FpgaControlSocket control;
    if (Root::Simulated()) control.Start();

    // Until the main window exists, bring up what exists in start-up order.
    CSetParam::Init();
    InitHWI();
    CLan().InitLanguage(true);
    SysParam.Init();
    // The main window's housekeeping tick takes this over once it exists.
    ClockTimer saveTick;
    QObject::connect(&saveTick, &ClockTimer::timeout, [] { SaveSysParam(kParmDatPath); });
    saveTick.Start(500);

    const int rc = app.exec();
    control.Stop();
    return rc;
}
