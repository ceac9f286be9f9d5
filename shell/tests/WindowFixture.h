#pragma once
// A main window started on a fresh simulated board, on a virtual clock (the
// board's fixed waits cost nothing), with the gadget drivers' simulated
// nodes, the diagnostic lines of the process and the command log at hand.
#include "Param/screen/UiFont.h"
#include "Param/dialogs/CMessageBox.h"
#include "Param/menu/MenuRegistry.h"
#include "core/record/HWinfo.h"
#include "core/record/HWinfoStore.h"
#include "platform/seams/Clock.h"
#include "platform/seams/CommandRunner.h"
#include "platform/sim/GadgetDrivers.h"
#include "shell/window/CSG.h"
#include "testsupport/SimBoard.h"
#include "testsupport/StartupObjects.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFont>
#include <QStringList>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        Lines().clear();
        previousHandler_ = qInstallMessageHandler(&WindowTest::Collect);
        GadgetDrivers::InstallSimulation();
        ResetLastSavedImage();
        QDir().mkpath(board.root.file("/home/root"));
    }
    void TearDown() override {
        Stop();
        GadgetDrivers::RemoveSimulation();
        qInstallMessageHandler(previousHandler_);
    }

    void Start() {
        ui = std::make_unique<CSG>(QSize(800, 480), UiFont::Make("DejaVu Sans", 14));
        ui->show();
        QCoreApplication::processEvents();
    }
    void Stop() {
        ui.reset();
        // The window took its panels (Qt children) with it: a panel left
        // open or its item in focus must not reach the next window.
        MenuRegistry::SetActiveMenu(nullptr);
        CParam::ActiveParam = nullptr;
        KeepStartupObjects();
    }
    // A settings record saved as the program saves it, with one change.
    template <typename F>
    void StoreSettings(F change) {
        PreSetHWI();
        change(HWinfo);
        ResetLastSavedImage();
        SaveSysParam(kParmDatPath);
        ResetLastSavedImage();
    }
    // One housekeeping tick whose port switch opens a message box: once the
    // box's own loop runs, inBox is called and the box's time passes.
    void TickThroughPortBox(const std::function<void()>& inBox = {}) {
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (CMessageBox::Instance != 1) return;
            poll.stop();
            if (inBox) inBox();
            time.clock().Advance(1500 * 1000);
            time.clock().Advance(5000 * 1000);
        });
        poll.start(0);
        ui->SysTimer_Slots();
    }
    // A folder the board ships beside the program (data/), copied into the root.
    void CopyShipped(const QString& boardDir) {
        const QString from = WAVEGEN_SOURCE_DIR "/data" + boardDir;
        QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            board.root.write(boardDir + f.fileName().mid(from.size()), f.readAll());
        }
    }
    QStringList Commands() const {
        return QString::fromUtf8(board.root.read(CommandRunner::kLogPath)).split('\n', Qt::SkipEmptyParts);
    }
    static bool Logged(const QString& part) {
        for (const QString& l : Lines())
            if (l.contains(part)) return true;
        return false;
    }
    static QStringList& Lines() {
        static QStringList lines;
        return lines;
    }

    Clock::ScopedVirtual time;
    SimBoard board;
    std::unique_ptr<CSG> ui;

private:
    static void Collect(QtMsgType, const QMessageLogContext&, const QString& text) { Lines().push_back(text); }
    QtMessageHandler previousHandler_ = nullptr;
};
