#pragma once
// The main window started with the shipped panel pictures and the sysfs
// files the shell writes and reads. Its key thread is stopped: tests hand key
// words to the window themselves and move the clock in steps, letting the
// window paint after each.
#include "shell/menus/CBackLight.h"
#include "shell/keys/CKeyQThread.h"
#include "shell/tests/WindowFixture.h"

#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QTimer>
#include <algorithm>

class PanelTest : public WindowTest {
protected:
    // Runs f; the texts of the message box that opens meanwhile ("|" after
    // each label) are returned, and ms of its time pass.
    template <typename F>
    QString BoxTexts(int64_t ms, F f) {
        QString shown;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (CMessageBox::Instance != 1) return;
            poll.stop();
            for (QDialog* d : ui->findChildren<QDialog*>())
                if (d->isVisible())
                    for (QLabel* l : d->findChildren<QLabel*>()) shown += l->text() + "|";
            time.clock().Advance(ms * 1000);
        });
        poll.start(0);
        f();
        return shown;
    }
    void SetUp() override {
        WindowTest::SetUp();
        CBackLight::Reset();
        if (withPictures_) {
            const QString from = WAVEGEN_SOURCE_DIR "/data/home/images/";
            for (const QString& name : QDir(from).entryList({"*.png"}, QDir::Files)) {
                QFile f(from + name);
                ASSERT_TRUE(f.open(QIODevice::ReadOnly));
                board.root.write("/home/images/" + name, f.readAll());
            }
        }
        board.root.write(CBackLight::kBrightnessPath, "100\n");
        board.root.write(CBackLight::kPowerPath, "0\n");
        board.root.write(kCarrier, "1\n");
        Start();
        delete ui->pKeyThread;
        ui->pKeyThread = nullptr;
        Settle();
    }
    void TearDown() override {
        WindowTest::TearDown();
        CBackLight::Reset();
    }

    // Lets the window paint what it asked for.
    void Settle() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
    // ms of program time in steps, the housekeeping tick running on the way.
    void Run(int64_t ms, int64_t stepMs = 100) {
        for (int64_t done = 0; done < ms; done += stepMs) {
            time.clock().Advance(std::min(stepMs, ms - done) * 1000);
            Settle();
        }
    }
    int64_t Now() const { return int64_t(clock_tick()); }

    static constexpr const char* kCarrier = "/sys/devices/platform/omap/cpsw/net/eth0/carrier";

    bool withPictures_ = true;
};
