// Arbitrary-wave reader throughput: a whole ".bsv" file held in memory, read,
// scaled, resampled into the channel's arbitrary table and streamed into the
// simulated FPGA's DDR, as a PC-link or SCPI upload does. Bytes per second
// are the file's bytes. The header alone is the parse of a file's head.
#include "bench/BenchApp.h"
#include "core/synth/CArbReader.h"
#include "core/hw/CSetParam.h"
#include "platform/seams/Clock.h"
#include "platform/seams/FpgaPort.h"
#include "platform/seams/Root.h"
#include "platform/sim/SimFpga.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace {

// The loader's progress box is a widget and its pauses go through the clock:
// an offscreen application and a virtual clock keep both out of the figure.
class ArbBench {
public:
    ArbBench() {
        BenchApp();
        Clock::Install(&clock_);
        setenv("WAVEGEN_ROOT", root_.path().toLocal8Bit().constData(), 1);
        Root::Reload();
        QDir(root_.path()).mkpath("dev");
        QFile node(Root::Path(QString(FpgaPort::kNode)));
        node.open(QIODevice::WriteOnly);
        SimFpga::Instance().Reset();
        CSetParam::fd = FpgaPort::Current().Open();
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    }
    ~ArbBench() {
        qInstallMessageHandler(nullptr);
        ::close(CSetParam::fd);
        CSetParam::fd = -1;
        SimFpga::Instance().Reset();
        Clock::Install(nullptr);
        unsetenv("WAVEGEN_ROOT");
        Root::Reload();
    }

private:
    Clock::VirtualSource clock_;
    QTemporaryDir root_;
};

QByteArray Head(int points, bool packed) {
    QByteArray h = "[HEAD]: bench\r\nVPP:2\r\nFREQUENCY:1000\r\n";
    if (points > 1048576) h += "MAX:32767\r\nMIN:-32768\r\n";
    if (packed) h += "ZIP:1\r\n";
    return h + "[DATA]:" + QByteArray::number(points) + "\r\n";
}

QByteArray Unpacked(int points) {
    QByteArray f = Head(points, false);
    std::vector<short> s(static_cast<size_t>(points), 0);
    for (size_t i = 0; i < s.size(); ++i) s[i] = short(int(i * 37 % 65536) - 32768);
    f.append(reinterpret_cast<const char*>(s.data()), int(s.size() * 2));
    return f;
}

// Runs of 1 to 8 equal samples.
QByteArray Packed(int points) {
    QByteArray f = Head(points, true);
    for (int done = 0, i = 0; done < points; ++i) {
        const short s = short(int(i * 911 % 65536) - 32768);
        const uint8_t r = uint8_t(1 + i % 8);
        f.append(reinterpret_cast<const char*>(&s), 2);
        f.append(char(r));
        done += r;
    }
    return f;
}

void Load(benchmark::State& state, QByteArray file) {
    ArbBench bench;
    for (auto _ : state) {
        SimFpga::Instance().Reset();
        if (CArbReader::SetArbToPFGA(file, CH1, true, false) <= 0) state.SkipWithError("refused");
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * file.size());
}

}  // namespace

static void BM_ArbReadUnpacked(benchmark::State& state) { Load(state, Unpacked(int(state.range(0)))); }
BENCHMARK(BM_ArbReadUnpacked)->Arg(1048576)->Arg(2000000)->Unit(benchmark::kMillisecond);

static void BM_ArbReadPacked(benchmark::State& state) { Load(state, Packed(int(state.range(0)))); }
BENCHMARK(BM_ArbReadPacked)->Arg(2000000)->Unit(benchmark::kMillisecond);

static void BM_ArbReadHead(benchmark::State& state) {
    QByteArray file = Unpacked(1000);
    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    for (auto _ : state) {
        ArbParam p;
        benchmark::DoNotOptimize(CArbReader::LoadArbHead(buffer, p));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * Head(1000, false).size());
}
BENCHMARK(BM_ArbReadHead);
