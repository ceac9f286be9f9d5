#pragma once
// What the arbitrary-wave fuzz targets share: an offscreen application (the
// loader's progress box is a widget), a virtual clock, and a simulated board
// in a temporary instrument root, the FPGA port open.
#include "core/hw/CSetParam.h"
#include "platform/seams/Clock.h"
#include "platform/seams/FpgaPort.h"
#include "platform/seams/Root.h"
#include "platform/sim/SimFpga.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

namespace ArbFuzz {

inline void Setup() {
    static bool done = false;
    if (done) return;
    done = true;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
    static Clock::VirtualSource clock;
    Clock::Install(&clock);
    static QTemporaryDir root;
    setenv("WAVEGEN_ROOT", root.path().toLocal8Bit().constData(), 1);
    Root::Reload();
    QDir(root.path()).mkpath("dev");
    QFile node(Root::Path(QString(FpgaPort::kNode)));
    node.open(QIODevice::WriteOnly);
    node.close();
    CSetParam::fd = FpgaPort::Current().Open();
    // The loader prints nothing a fuzz run needs.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
}

// A fresh simulated FPGA pair for each input, so its memories stay small.
inline void FreshBoard() { SimFpga::Instance().Reset(); }

}  // namespace ArbFuzz
