// A 1 MiB ".bsv" wave sent to the instrument with command 13 in 64 KiB blocks,
// loaded into the simulated FPGA at the end: over loopback TCP and over the
// USB node stand-in. And one 1 MiB block taken (stored) against one refused
// as too large, whose bytes the link reads and drops. The PC runs on its own thread, the GUI thread serves the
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

bool SendAll(int fd, bool usb, const QByteArray& b) {
    if (usb) {
        for (int i = 0; i < b.size(); i += kUsbFrame)
            if (::send(fd, b.constData() + i, size_t(std::min(kUsbFrame, b.size() - i)), MSG_NOSIGNAL) < 0) return false;
        return true;
    }
    return ::send(fd, b.constData(), size_t(b.size()), MSG_NOSIGNAL) == b.size();
}

// The state of a command-13 answer; -1000 when the link broke.
int AnswerState(int fd, bool usb) {
    const int answer = usb ? kUsbFrame : kFileFrameLan;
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
}

// The PC's side of one upload over a connected socket; false on a refusal.
bool Upload(int fd, bool usb, const QByteArray& wave) {
    auto send = [&](const QByteArray& b) { return SendAll(fd, usb, b); };
    auto state = [&]() { return AnswerState(fd, usb); };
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

// One block of a stored file: taken (a whole 1 MiB block, stored, then the
// end frame), refused (one frame more than 1 MiB, answered -94), or sent
// after a refused start (a 1 MiB block answered -92).
enum BlockFate { kTaken, kTooLarge, kNotOpened };
bool OneBlock(int fd, bool usb, BlockFate fate) {
    const uint32_t size = kMaxBlock + (fate == kTooLarge ? uint32_t(usb ? kUsbFrame : kLanFrame) : 0);
    static const QByteArray bytes(int(kMaxBlock) + kUsbFrame, 'b');
    const QByteArray block = QByteArray::fromRawData(bytes.constData(), int(size));
    // A name with a slash refuses the start.
    const std::string name = fate == kNotOpened ? "no/block.dat" : "block.dat";
    Transfer t{kFlagStart, name, size, 2};
    const int started = fate == kNotOpened ? COMM_FILE_KIND : COMM_OK;
    if (!SendAll(fd, usb, Cmd13Frame(t, usb)) || AnswerState(fd, usb) != started) return false;
    Transfer d{kFlagData, name, size, 2};
    if (!SendAll(fd, usb, Cmd13Frame(d, usb, block)) || !SendAll(fd, usb, Cmd13Padded(block, usb))) return false;
    const int answer = fate == kTaken ? COMM_OK : fate == kTooLarge ? COMM_TOO_LARGE : COMM_OVERRUN;
    if (AnswerState(fd, usb) != answer) return false;
    if (fate != kTaken) return true;
    Transfer e{kFlagEnd, name, 0, 2};
    return SendAll(fd, usb, Cmd13Frame(e, usb)) && AnswerState(fd, usb) == 0;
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

int ConnectTcp(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
    ::close(fd);
    return -1;
}

int ConnectUsb(const QByteArray& node) {
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::memcpy(a.sun_path, node.constData(), size_t(node.size()));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
    ::close(fd);
    return -1;
}

// Runs the PC's part on a fresh connection.
bool OverConnection(int fd, const std::function<bool(int)>& pc) {
    if (fd < 0) return false;
    const bool r = pc(fd);
    ::close(fd);
    return r;
}

void BM_UploadBsvTcp(benchmark::State& st) {
    Board& b = B();
    CNetServer server(&b.host, 0);
    for (auto _ : st) {
        const bool ok =
            Serve([&] { return OverConnection(ConnectTcp(server.Port()), [&](int fd) { return Upload(fd, false, b.wave); }); });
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
        const bool ok = Serve([&] { return OverConnection(ConnectUsb(node), [&](int fd) { return Upload(fd, true, b.wave); }); });
        if (!ok) st.SkipWithError("upload refused");
        b.host.Clear();
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * b.wave.size());
    usb->Stop();
    usb.reset();
    GadgetDrivers::RemoveSimulation();
}
BENCHMARK(BM_UploadBsvUsb)->Unit(benchmark::kMillisecond)->UseRealTime();

// range(0): the block's fate (0 taken, 1 too large, 2 after a refused start).
void BM_Block1MiBTcp(benchmark::State& st) {
    Board& b = B();
    QDir().mkpath(Root::Path(QString("/media/mmcblk0p3/UserStorted")));
    CNetServer server(&b.host, 0);
    const BlockFate fate = BlockFate(st.range(0));
    const int fd = ConnectTcp(server.Port());
    for (auto _ : st) {
        if (!Serve([&] { return OneBlock(fd, false, fate); })) st.SkipWithError("block not answered as expected");
        b.host.Clear();
    }
    ::close(fd);
    st.SetBytesProcessed(int64_t(st.iterations()) * kMaxBlock);
}
BENCHMARK(BM_Block1MiBTcp)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Block1MiBUsb(benchmark::State& st) {
    Board& b = B();
    QDir().mkpath(Root::Path(QString("/media/mmcblk0p3/UserStorted")));
    GadgetDrivers::InstallSimulation();
    auto usb = std::make_unique<CUSBComm>(&b.host);
    const QByteArray node = Root::Path(QString(Bandwidth.DevPath)).toLocal8Bit();
    const BlockFate fate = BlockFate(st.range(0));
    const int fd = ConnectUsb(node);
    for (auto _ : st) {
        if (!Serve([&] { return OneBlock(fd, true, fate); })) st.SkipWithError("block not answered as expected");
        b.host.Clear();
    }
    ::close(fd);
    st.SetBytesProcessed(int64_t(st.iterations()) * kMaxBlock);
    usb->Stop();
    usb.reset();
    GadgetDrivers::RemoveSimulation();
}
BENCHMARK(BM_Block1MiBUsb)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
