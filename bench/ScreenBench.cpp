// The main window's two costly paints on the shipped panel pictures, decoded
// once beforehand: composing the background (after a key that changed the
// channel panels) and one whole 800 x 480 paint (after every key).
#include "Param/screen/UiFont.h"
#include "bench/BenchApp.h"
#include "platform/seams/Clock.h"
#include "platform/seams/FpgaPort.h"
#include "platform/seams/Root.h"
#include "shell/keys/CKeyQThread.h"
#include "shell/window/CSG.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QPixmap>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>

namespace {

// One started main window for the screen figures, for the whole run: its
// menus live for the program, as on the instrument. It is ended at exit
// before the statics its threads use (a handler registered after them runs
// first), and hidden first, so that ending it paints nothing.
class Screen {
public:
    static CSG& Window() {
        static Screen* screen = [] {
            Screen* s = new Screen;
            std::atexit([] { delete screen; });
            return s;
        }();
        return *screen->ui_;
    }

private:
    ~Screen() { ui_->hide(); }
    Screen() {
        BenchApp();
        setenv("WAVEGEN_ROOT", root_.path().toLocal8Bit().constData(), 1);
        Root::Reload();
        const QString from = WAVEGEN_SOURCE_DIR "/data/home/images/";
        QDir().mkpath(root_.path() + "/home/images");
        QDir().mkpath(root_.path() + "/home/root");
        QDir().mkpath(root_.path() + "/dev");
        for (const QString& name : QDir(from).entryList({"*.png"}, QDir::Files))
            QFile::copy(from + name, root_.path() + "/home/images/" + name);
        for (const char* node : {FpgaPort::kNode, FpgaPort::kConfigNode}) {
            QFile f(root_.path() + node);
            f.open(QIODevice::WriteOnly);
        }
        {
            // The start-up's fixed waits on a virtual clock; painting runs on real time.
            Clock::ScopedVirtual time;
            ui_ = std::make_unique<CSG>(QSize(800, 480), UiFont::Make("DejaVu Sans", 14));
            delete ui_->pKeyThread;
            ui_->pKeyThread = nullptr;
        }
        ui_->show();
        QApplication::processEvents();
        ui_->MakeBackground(CH1, true);
        ui_->grab();
    }

    QTemporaryDir root_;
    std::unique_ptr<CSG> ui_;
};

}  // namespace

static void BM_MakeBackground(benchmark::State& state) {
    CSG& ui = Screen::Window();
    for (auto _ : state) {
        ui.MakeBackground(CH1, true);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MakeBackground)->Unit(benchmark::kMillisecond);

static void BM_Paint(benchmark::State& state) {
    CSG& ui = Screen::Window();
    for (auto _ : state) {
        QPixmap frame = ui.grab();
        benchmark::DoNotOptimize(frame);
    }
}
BENCHMARK(BM_Paint)->Unit(benchmark::kMillisecond);
