#include "Param/screen/BoardPicture.h"
#include "Param/screen/UiFont.h"
#include "platform/sim/FpgaControlSocket.h"
#include "platform/sim/GadgetDrivers.h"
#include "platform/sim/RootLock.h"
#include "platform/seams/Root.h"
#include "remote/pclink/CNetServer.h"
#include "shell/window/AppFonts.h"
#include "shell/window/CSG.h"
#include "shell/window/PanelColours.h"
#include "shell/window/ReadyLine.h"
#include "shell/window/StartupFigures.h"

#include <QApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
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

// A PC link that is silently absent is no start: on the PC another
// instrument may hold its port.
bool PcLinkListens(const CSG& window) {
    if (!Root::Simulated() || window.pNetServer->Port() != 0) return true;
    std::fprintf(stderr,
                 "wavegen: the PC-link port cannot be had (%s): another instrument may hold it; give this one its own "
                 "WAVEGEN_PCLINK_PORT\n",
                 window.pNetServer->ListenError().toLocal8Bit().constData());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    Root::Reload();
    // A simulated root holds one instrument; the board runs only the one its
    // start-up script starts.
    RootLock rootLock;
    std::string busy;
    if (Root::Simulated() && !rootLock.Take(&busy)) {
        std::fprintf(stderr, "wavegen: %s\n", busy.c_str());
        return 1;
    }
    StartupFigures figures;
    QApplication app(argc, argv);
    // Decoded while the board's bring-up waits, before the window asks.
    PreloadBoardPictures("/home/images");
    // Qt 5 takes UTF-8 for translations, C strings and the locale already.
    AppFonts::Register();
    QuitOnStopSignals(app);
    PanelColours::Install();

    FpgaControlSocket control;
    if (Root::Simulated()) {
        control.Start();
        GadgetDrivers::InstallSimulation();
    }

    int rc = 0;
    {
        const QFont font = UiFont::Make("arial", 14, QFont::Normal);
        // Widgets that take no font of their own take the window's size too.
        QApplication::setFont(font);
        CSG window(QSize(800, 480), font);
        if (PcLinkListens(window)) {
            figures.Watch(&window);
            window.show();
            std::unique_ptr<ReadyLine> ready;
            if (Root::Simulated()) ready = std::make_unique<ReadyLine>(window);
            rc = app.exec();
        } else {
            rc = 1;
        }
    }
    StopBoardPicturePreload();
    control.Stop();
    if (Root::Simulated()) GadgetDrivers::RemoveSimulation();
    return rc;
}
