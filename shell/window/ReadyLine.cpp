/*
 * Polls every 20 ms until there is a line to print, prints it once to stdout and stops. Each Poll
 * builds the text anew from the window's current state; an empty text means waiting for the next
 * tick.
 */
#include "shell/window/ReadyLine.h"

#include "platform/seams/Root.h"
#include "remote/pclink/CNetServer.h"
#include "remote/scpi/vxi11/Vxi11Server.h"
#include "shell/window/CSG.h"

#include <QTimer>
#include <cstdio>

namespace {
constexpr int kPollMs = 20;
}

ReadyLine::ReadyLine(const CSG& window) : window_(window), poll_(new QTimer(this)) {
    poll_->setInterval(kPollMs);
    connect(poll_, &QTimer::timeout, this, &ReadyLine::Poll);
    // Its first turn comes once the event loop runs.
    poll_->start();
}

QString ReadyLine::Text(const QString& root, int pcLinkPort, bool usbtmc, const QString& vxi11) {
    // Only USBTMC mode has to wait; in PC-link mode a fixed text takes the place of vxi11.
    if (usbtmc && vxi11.isEmpty()) return QString();
    return QString("wavegen: ready: root %1, PC link on port %2, %3, USB port in %4 mode")
        .arg(root)
        .arg(pcLinkPort)
        .arg(usbtmc ? vxi11 : QString("no VXI-11 (it serves in USBTMC mode only)"))
        .arg(usbtmc ? "USBTMC" : "PC-link");
}

void ReadyLine::Poll() {
    const bool usbtmc = window_.UsbModeInUse != 0;
    const QString line = Text(Root::Dir(), window_.pNetServer ? window_.pNetServer->Port() : 0, usbtmc,
                              usbtmc ? QString::fromStdString(Vxi11::Whereabouts()) : QString());
    if (line.isEmpty()) return;
    poll_->stop();
    std::printf("%s\n", line.toLocal8Bit().constData());
    // Output to a pipe is buffered, so a waiting reader might not get the line without the flush.
    std::fflush(stdout);
}
