// A 1 MiB ".bsv" wave sent to the instrument with command 13 in 64 KiB blocks,
// loaded into the simulated FPGA at the end: over loopback TCP and over the
// USB node stand-in. The PC runs on its own thread, the GUI thread serves the
// link (and, for USB, the reader's hand-offs).
#include "bench/BenchApp.h"
#include "core/cal/CChCharacter.h"
#include "core/hw/CSetParam.h"
#include "core/state/CSysParam.h"
#include "platform/seams/FpgaPort.h"
#include "platform/sim/GadgetDrivers.h"
#include "platform/seams/Root.h"
#include "platform/sim/SimFpga.h"
#include "remote/pclink/CNetServer.h"
#include "remote/pclink/CUSBComm.h"
#include "remote/tests/Cmd13Frames.h"
#include "remote/tests/FakeCommHost.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kPoints = 524288;
constexpr int kBlock = 65536;

struct Board {
    Board() {
        BenchApp();
        setenv("WAVEGEN_ROOT", root.path().toLocal8Bit().constData(), 1);
        Root::Reload();
        for (const char* node : {FpgaPort::kNode, FpgaPort::kConfigNode}) {
            QDir().mkpath(QFileInfo(Root::Path(QString(node))).path());
            QFile(Root::Path(QString(node))).open(QIODevice::WriteOnly);
        }
        SimFpga::Instance().Reset();
        CSetParam::fd = FpgaPort::Current().Open();
        SysParam.Init();
        wave = "[HEAD]: bench\r\n[DATA]:" + QByteArray::number(kPoints) + "\r\n";
        for (int i = 0; i < kPoints; ++i) {
            const short s = short((i % 2000) * 16 - 16000);
            wave.append(reinterpret_cast<const char*>(&s), 2);
        }
    }
    QTemporaryDir root;
    FakeCommHost host;
    QByteArray wave;
};

Board& B() {
    static Board b;
    return b;
}

// The PC's side of one upload over a connected socket; false on a refusal.
bool Upload(int fd, bool usb, const QByteArray& wave) {
    const int answer = usb ? kUsbFrame : kFileFrameLan;
    auto send = [&](const QByteArray& b) {
        if (usb) {
            for (int i = 0; i < b.size(); i += kUsbFrame)
                if (::send(fd, b.constData() + i, size_t(std::min(kUsbFrame, b.size() - i)), MSG_NOSIGNAL) < 0) return false;
            return true;
        }
        return ::send(fd, b.constData(), size_t(b.size()), MSG_NOSIGNAL) == b.size();
    };
    auto state = [&]() {
        QByteArray a(answer, '\0');
        int got = 0;
        while (got < answer) {
            const ssize_t n = ::recv(fd, a.data() + got, size_t(answer - got), 0);
            if (n <= 0) return -1000;
            got += int(n);
        }
        int32_t s = 0;
        std::memcpy(&s, a.constData() + 20, 4);
        return int(s);
    };
    Transfer t{kFlagStart, "bench.bsv", uint32_t(wave.size())};
    if (!send(Cmd13Frame(t, usb)) || state() != 0) return false;
    for (int at = 0, k = 0; at < wave.size(); at += kBlock, ++k) {
        const QByteArray block = wave.mid(at, kBlock);
        Transfer d{kFlagData, "bench.bsv", uint32_t(block.size()), 0, uint32_t(k)};
        if (!send(Cmd13Frame(d, usb, block)) || !send(Cmd13Padded(block, usb)) || state() != 0) return false;
    }
    Transfer e{kFlagEnd, "bench.bsv"};
    return send(Cmd13Frame(e, usb)) && state() == 0;
}

// Runs the PC on a thread while the GUI thread serves events.
bool Serve(const std::function<bool()>& pc) {
    std::atomic<bool> done{false};
    bool ok = false;
    std::thread t([&] {
        ok = pc();
        done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    t.join();
    return ok;
}

void BM_UploadBsvTcp(benchmark::State& st) {
    Board& b = B();
    CNetServer server(&b.host, 0);
    for (auto _ : st) {
        const bool ok = Serve([&] {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(server.Port());
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            bool r = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && Upload(fd, false, b.wave);
            ::close(fd);
            return r;
        });
        if (!ok) st.SkipWithError("upload refused");
        b.host.Clear();
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * b.wave.size());
}
BENCHMARK(BM_UploadBsvTcp)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UploadBsvUsb(benchmark::State& st) {
    Board& b = B();
    GadgetDrivers::InstallSimulation();
    auto usb = std::make_unique<CUSBComm>(&b.host);
    const QByteArray node = Root::Path(QString(Bandwidth.DevPath)).toLocal8Bit();
    for (auto _ : st) {
        const bool ok = Serve([&] {
            const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
            sockaddr_un a{};
            a.sun_family = AF_UNIX;
            std::memcpy(a.sun_path, node.constData(), size_t(node.size()));
            bool r = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && Upload(fd, true, b.wave);
            ::close(fd);
            return r;
        });
        if (!ok) st.SkipWithError("upload refused");
        b.host.Clear();
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * b.wave.size());
    usb->Stop();
    usb.reset();
    GadgetDrivers::RemoveSimulation();
}
BENCHMARK(BM_UploadBsvUsb)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
