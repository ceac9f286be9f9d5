// The PC link's file transfer at the speed of its transports, measured in one
// run beside a peer of our own that only acknowledges the same command-13
// frames, the same peer doing what the instrument must do with the bytes
// (check words, and the wave's scaling and point picking or the file's
// writes), and a raw copy of the same bytes over the same transport:
// a wave load (".bsv" into the simulated FPGA) and a stored file (internal
// store), over loopback TCP and over the USB node stand-in. The instrument is
// the started main window with its own transports; the PC runs on a thread
// of its own with every frame built beforehand.
//
//   wavegen_pclink_bench [--short] [--rounds N] [--mib M | --kib K] [--only TEXT] [--root-in DIR]
//                        [--contended]
//   wavegen_pclink_bench --memory [--points N,N,...] [--only TEXT]
//
// Prints MB/s min/median per road and the ratio product / (peer + work) of
// each round (min/median). --short: 1 MiB, one round (the test run's pass).
// --root-in: the folder the instrument root is made in (a tmpfs shows the
// stored file's road without the disk's sync). --contended: a busy loop on
// each CPU the run may use while each transfer runs, the product's and the
// peers' alike; each product round is also shown against the peer's median.
// --memory: wave loads of 1M, 16M and 64M points (or the --points given),
// each twice, the PC making each block as it goes: the time from the start
// frame's answer to the end frame's, and the process's peak resident memory
// during each load beside its figure before it. The first load of a size
// grows the simulated FPGA's wave memory, which lives in the process; the
// second shows what the load itself holds.
#include "bench/BusyLoops.h"
#include "Param/menu/GlobalMethod.h"
#include "Param/menu/GlobalResample.h"
#include "Param/screen/UiFont.h"
#include "core/hw/CSetParam.h"
#include "core/record/WaveMemLayout.h"
#include "core/synth/CArbReader.h"
#include "platform/seams/Clock.h"
#include "platform/seams/FpgaPort.h"
#include "platform/sim/GadgetDrivers.h"
#include "platform/seams/Root.h"
#include "remote/pclink/CNetServer.h"
#include "remote/tests/Cmd13Frames.h"
#include "remote/tests/WaveUploadPc.h"
#include "shell/window/CSG.h"
#include "testsupport/PeakRss.h"
#include "testsupport/TcpConnect.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kBlock = 65536;
constexpr int kDestLoad = 0;
constexpr int kDestStore = 2;
constexpr const char* kStoreFolder = "/media/mmcblk0p3/UserStorted";
constexpr const char* kStoredName = "bench.ddf";
constexpr const char* kWaveName = "bench.bsv";

double Seconds(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// ---------------------------------------------------------------- sockets

using wave_upload::SendAll;

bool RecvAll(int fd, char* p, size_t n) {
    while (n > 0) {
        const ssize_t r = ::recv(fd, p, n, 0);
        if (r <= 0) return false;
        p += r;
        n -= size_t(r);
    }
    return true;
}

// A USB transfer of many packets goes out as 512-byte packets.
bool SendPackets(int fd, const QByteArray& b) {
    for (int i = 0; i < b.size(); i += kUsbFrame)
        if (::send(fd, b.constData() + i, size_t(std::min(kUsbFrame, b.size() - i)), MSG_NOSIGNAL) <= 0) return false;
    return true;
}

int TcpListener(uint16_t* port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 1) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::close(fd);
        return -1;
    }
    *port = ntohs(a.sin_port);
    return fd;
}

sockaddr_un UnixAddress(const QString& path) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const QByteArray p = QFile::encodeName(path);
    std::memcpy(a.sun_path, p.constData(), std::min(size_t(p.size()), sizeof a.sun_path - 1));
    return a;
}

int PacketListener(const QString& path) {
    QFile::remove(path);
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    const sockaddr_un a = UnixAddress(path);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 1) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int PacketConnect(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    const sockaddr_un a = UnixAddress(path);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// ---------------------------------------------------------------- the PC

// One transfer as the PC sends it: the start frame, per block its data frame
// with the block (over USB padded to whole packets), the end frame.
struct Upload {
    QByteArray start, end;
    std::vector<QByteArray> blocks;  // data frame + block
    qint64 bytes = 0;
};

Upload MakeUpload(const QByteArray& file, const char* name, int dest, bool usb) {
    Upload u;
    u.bytes = file.size();
    u.start = Cmd13Frame(Transfer{kFlagStart, name, uint32_t(file.size()), dest}, usb);
    for (int at = 0, k = 0; at < file.size(); at += kBlock, ++k) {
        const QByteArray block = file.mid(at, kBlock);
        const Transfer d{kFlagData, name, uint32_t(block.size()), dest, uint32_t(k)};
        u.blocks.push_back(Cmd13Frame(d, usb, block) + Cmd13Padded(block, usb));
    }
    u.end = Cmd13Frame(Transfer{kFlagEnd, name, 0, dest}, usb);
    return u;
}

// The record's state in an answer; -1000 when none came.
int AnswerState(int fd, bool usb) {
    QByteArray a(usb ? kUsbFrame : kFileFrameLan, '\0');
    const bool got = usb ? ::recv(fd, a.data(), size_t(a.size()), 0) >= 20 : RecvAll(fd, a.data(), size_t(a.size()));
    return got ? Cmd13State(a) : -1000;
}

// The PC's side: every frame answered 0. started() runs once the start
// frame is answered: the time is taken from there on both sides, since a USB
// link may still be in its reopen waits after the previous round's PC hung
// up, and those waits belong to neither transfer.
bool Send(int fd, bool usb, const Upload& u, const std::function<void()>& started) {
    auto step = [&](const QByteArray& b, const char* what, size_t k) {
        if (!(usb ? SendPackets(fd, b) : SendAll(fd, b.constData(), size_t(b.size())))) return false;
        const int s = AnswerState(fd, usb);
        if (s != 0) std::fprintf(stderr, "%s frame %zu answered %d\n", what, k, s);
        return s == 0;
    };
    if (!step(u.start, "start", 0)) return false;
    started();
    for (size_t k = 0; k < u.blocks.size(); ++k)
        if (!step(u.blocks[k], "data", k)) return false;
    return step(u.end, "end", 0);
}

// ---------------------------------------------------------------- the reference

// What the instrument must do with the same bytes besides acknowledging
// them: the check word over each frame and block (with the link's own word
// CRC), and for a load the samples gathered into the reader's frame buffer,
// scaled there, picked into the 16384-point table and handed to the wave
// memory as the board's driver takes them (the frame's squares summed for
// the wave's RMS, its samples copied into a memory of the wave's length);
// for a store each block appended to the file, which is synced and renamed
// at the end.
class PrescribedWork {
public:
    PrescribedWork(bool store, QString path) : m_store(store), m_path(std::move(path)) {
        if (!store) m_frame.resize(ARB_FRAME_POINTS);
    }

    // A command-13 frame as received; false when its check word is wrong.
    bool Frame(const char* frame, int size, const COMM_FileRecord& rec) {
        constexpr int head = int(sizeof(COMM_FileHead));
        std::memcpy(&m_ecc, frame + 8, 4);
        m_run = CComm::CalcEcc(reinterpret_cast<const unsigned char*>(frame) + head, uint32_t(size - head), 0);
        if (rec.CMDFlags == kFlagStart) {
            m_total = rec.size;
            m_received = 0;
            m_headDone = false;
            m_p = ArbParam{};
            if (m_store) QFile::remove(m_path + "T");
        } else if (rec.CMDFlags == kFlagEnd && m_store) {
            SyncAndRename();
        }
        return rec.CMDFlags == kFlagData || m_run == m_ecc;
    }

    // The block of the last data frame, size bytes of the received ones.
    bool Block(const char* received, uint32_t bytes, uint32_t size) {
        m_run = CComm::CalcEcc(reinterpret_cast<const unsigned char*>(received), bytes, m_run);
        if (m_run != m_ecc) return false;
        const bool first = m_received == 0;
        m_received += size;
        if (m_store) return Append(received, size, first);
        Samples(received, size, first);
        return true;
    }

private:
    bool Append(const char* data, uint32_t n, bool first) {
        const QByteArray path = QFile::encodeName(m_path + "T");
        const int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC | (first ? O_CREAT | O_TRUNC : O_APPEND), 0644);
        if (fd < 0) return false;
        const bool ok = ::write(fd, data, n) == ssize_t(n);
        ::close(fd);
        return ok;
    }

    void SyncAndRename() {
        const QByteArray temp = QFile::encodeName(m_path + "T");
        const int fd = ::open(temp.constData(), O_WRONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
        ::rename(temp.constData(), QFile::encodeName(m_path).constData());
    }

    void Samples(const char* data, uint32_t n, bool first) {
        if (first) {
            QByteArray b = QByteArray::fromRawData(data, int(n));
            QBuffer dev(&b);
            dev.open(QIODevice::ReadOnly);
            if (!CArbReader::LoadArbHead(dev, m_p)) return;
            m_headDone = true;
            data += dev.pos();
            n -= uint32_t(dev.pos());
        }
        if (!m_headDone) return;
        char* frame = reinterpret_cast<char*>(m_frame.data());
        const qint64 frameBytes = qint64(m_frame.size()) * 2;
        while (n > 0 && m_p.loaded < m_p.count) {
            const qint64 need = (qint64(m_p.count) - m_p.loaded) * 2 - m_p.bufferFill;
            const uint32_t take = uint32_t(std::min<qint64>({qint64(n), frameBytes - m_p.bufferFill, need}));
            std::memcpy(frame + m_p.bufferFill, data, take);
            m_p.bufferFill += int(take);
            data += take;
            n -= take;
            if (m_p.bufferFill == frameBytes || qint64(take) == need) Scale();
        }
    }

    void Scale() {
        const int n = m_p.bufferFill / 2;
        short* s = m_frame.data();
        if (m_p.fileScale)
            GlobalMethod::NormalizeMultiple<short>(s, n, -WAVE_FULL_SCALE, WAVE_FULL_SCALE, short(m_p.minimum),
                                                   short(m_p.maximum));
        else
            GlobalMethod::Normalize<short>(s, n, -WAVE_FULL_SCALE, WAVE_FULL_SCALE);
        GlobalMethod::SampleMultiple<short>(m_table, m_p.cursor16k, kTable16k, s, m_p.total, n, m_p.count,
                                            ARB_FRAME_POINTS);
        ToWaveMemory(s, n);
        m_p.total += n;
        m_p.loaded += n;
        m_p.bufferFill = 0;
    }

    void ToWaveMemory(const short* s, int n) {
        m_squares += double(CSetParam::SquareSum(s, n));
        if (m_memory.size() < size_t(m_p.count)) m_memory.resize(size_t(m_p.count));
        std::memcpy(m_memory.data() + m_p.total, s, size_t(n) * sizeof *s);
    }

    static constexpr int kTable16k = 16384;
    bool m_store;
    QString m_path;
    uint32_t m_ecc = 0, m_run = 0, m_total = 0, m_received = 0;
    bool m_headDone = false;
    ArbParam m_p{};
    std::vector<short> m_frame;
    short m_table[kTable16k] = {};
    double m_squares = 0;
    std::vector<short> m_memory;  // the wave memory, kept from round to round
};

// Takes the frames as the instrument takes them and acknowledges each one:
// data frames with their block read off the link. Without work nothing is
// checked or kept; with it, the work is done before the answer.
void AckPeer(int conn, bool usb, PrescribedWork* work) {
    const int frame = usb ? kUsbFrame : kFileFrameLan;
    QByteArray f(frame, '\0');
    std::vector<char> block(kMaxBlock + kUsbFrame);
    const size_t at = sizeof(COMM_FileHead);
    while (true) {
        const bool got = usb ? ::recv(conn, f.data(), size_t(frame), 0) > 0 : RecvAll(conn, f.data(), size_t(frame));
        if (!got) return;
        COMM_FileRecord rec{};
        std::memcpy(&rec, f.constData() + at, sizeof rec);
        bool ok = !work || work->Frame(f.constData(), frame, rec);
        if (rec.CMDFlags == kFlagData) {
            const uint32_t size = std::min<uint32_t>(rec.size, kMaxBlock);
            uint32_t bytes = size;
            if (usb) {
                for (bytes = 0; bytes < size; bytes += kUsbFrame)
                    if (::recv(conn, block.data() + bytes, kUsbFrame, 0) <= 0) return;
            } else if (!RecvAll(conn, block.data(), size)) {
                return;
            }
            if (work) ok = work->Block(block.data(), bytes, size);
        }
        rec.CMDFlags = 2;
        rec.state = ok ? 0 : -99;
        std::memcpy(f.data() + at, &rec, sizeof rec);
        if (!SendAll(conn, f.constData(), size_t(frame))) return;
    }
}

// ---------------------------------------------------------------- the roads

struct Instrument {
    QTemporaryDir root;
    std::unique_ptr<CSG> ui;
    QString node;  // host path of the USB node

    explicit Instrument(const QString& in) : root(in + "/wavegen_pclink_bench-XXXXXX") {
        setenv("WAVEGEN_ROOT", root.path().toLocal8Bit().constData(), 1);
        Root::Reload();
        const QString from = WAVEGEN_SOURCE_DIR "/data/home/images/";
        for (const char* dir : {"/home/images", "/home/root", "/dev", kStoreFolder}) QDir().mkpath(root.path() + dir);
        for (const QString& name : QDir(from).entryList({"*.png"}, QDir::Files))
            QFile::copy(from + name, root.path() + "/home/images/" + name);
        for (const char* n : {FpgaPort::kNode, FpgaPort::kConfigNode}) QFile(root.path() + n).open(QIODevice::WriteOnly);
        GadgetDrivers::InstallSimulation();
        ui = std::make_unique<CSG>(QSize(800, 480), UiFont::Make("DejaVu Sans", 14));
        ui->show();
        QCoreApplication::processEvents();
        node = Root::Path(QString(GadgetDrivers::kPcLinkNode));
    }
};

QByteArray Wave(int bytes) {
    const int points = bytes / 2;
    // A long wave's head names its extremes.
    QByteArray w = "[HEAD]: bench\r\nMAX:15984\r\nMIN:-16000\r\n[DATA]:" + QByteArray::number(points) + "\r\n";
    const int at = w.size();
    w.resize(at + 2 * points);
    for (int i = 0; i < points; ++i) {
        const short s = short((i % 2000) * 16 - 16000);
        std::memcpy(w.data() + at + 2 * i, &s, 2);
    }
    return w;
}

// The PC on its thread while the GUI thread runs its event loop; seconds
// from the start frame's answer to the end frame's as the PC sees them (as
// the reference is timed), or -1 when a frame was refused. *waited: the
// fixed waits the GUI thread asked for from the start frame's answer until
// its loop took the end, shown apart and not taken off: those in the span
// are the product's, those after the end answer (the screen taking the
// wave) are no transfer's.
double OnInstrument(const std::function<int()>& connect, bool usb, const Upload& u, double* waited) {
    int64_t waitedBefore = 0;
    std::chrono::steady_clock::time_point t;
    double seconds = 0;
    QEventLoop loop;
    std::atomic<bool> ok{false};
    std::thread pc([&] {
        const int fd = connect();
        auto mark = [&] {
            QMetaObject::invokeMethod(
                &loop, [&] { waitedBefore = Clock::ThreadWaitedUs(); }, Qt::BlockingQueuedConnection);
            t = std::chrono::steady_clock::now();
        };
        ok = fd >= 0 && Send(fd, usb, u, mark);
        seconds = Seconds(t);
        if (fd >= 0) ::close(fd);
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    loop.exec();
    pc.join();
    if (!ok) return -1;
    *waited = double(Clock::ThreadWaitedUs() - waitedBefore) / 1e6;
    return seconds;
}

double OnReference(int listener, const std::function<int()>& connect, bool usb, const Upload& u,
                   PrescribedWork* work) {
    std::thread peer([&] {
        const int conn = ::accept(listener, nullptr, nullptr);
        if (conn < 0) return;
        AckPeer(conn, usb, work);
        ::close(conn);
    });
    const int fd = connect();
    auto t = std::chrono::steady_clock::now();
    const bool ok = fd >= 0 && Send(fd, usb, u, [&] { t = std::chrono::steady_clock::now(); });
    const double s = Seconds(t);
    if (fd >= 0) ::close(fd);
    peer.join();
    return ok ? s : -1;
}

// The same bytes as one stream (TCP, 64 KiB writes) or as 512-byte packets.
double RawCopy(int listener, const std::function<int()>& connect, bool usb, qint64 bytes) {
    std::thread sink([&] {
        const int conn = ::accept(listener, nullptr, nullptr);
        if (conn < 0) return;
        std::vector<char> buf(kBlock);
        while (::recv(conn, buf.data(), usb ? size_t(kUsbFrame) : buf.size(), 0) > 0) {
        }
        ::close(conn);
    });
    const QByteArray piece(usb ? kUsbFrame : kBlock, '\x5A');
    const int fd = connect();
    const auto t = std::chrono::steady_clock::now();
    bool ok = fd >= 0;
    for (qint64 sent = 0; ok && sent < bytes; sent += piece.size()) ok = SendAll(fd, piece.constData(), size_t(piece.size()));
    if (fd >= 0) {
        ::shutdown(fd, SHUT_WR);
        char c;
        while (::recv(fd, &c, 1, 0) > 0) {
        }
        ::close(fd);
    }
    sink.join();
    return ok ? Seconds(t) : -1;
}

struct Figures {
    std::vector<double> product, waits, ackOnly, reference, raw, ratio;  // MB/s, ms; ratio per round
};

double Min(std::vector<double> v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }
double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One load of a long wave: seconds from the start frame's answer to the end
// frame's (-1 when refused), the peak resident memory before it and during it.
struct MemoryRound {
    double seconds;
    long beforeKb, peakKb;
};

MemoryRound LoadOnce(const std::function<int()>& connect, bool usb, const LongWave& w) {
    QEventLoop loop;
    std::atomic<double> seconds{-1};
    ResetPeakRss();
    const long before = PeakRssKb();
    std::thread pc([&] {
        const int fd = connect();
        std::chrono::steady_clock::time_point t;
        const bool ok =
            fd >= 0 && UploadWave(fd, usb, w, kBlock, [&] { t = std::chrono::steady_clock::now(); });
        if (ok) seconds = Seconds(t);
        if (fd >= 0) ::close(fd);
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    loop.exec();
    pc.join();
    return {seconds, before, PeakRssKb()};
}

int MemoryRounds(Instrument& in, const std::vector<int>& sizes, const std::string& only) {
    const uint16_t port = in.ui->pNetServer->Port();
    std::printf("wave loads, %d KiB blocks: seconds, peak resident MB before / during (grown by)\n", kBlock / 1024);
    bool ok = true;
    for (const bool usb : {false, true}) {
        const char* road = usb ? "USB load" : "TCP load";
        if (std::string(road).find(only) == std::string::npos) continue;
        const std::function<int()> connect = usb ? std::function<int()>([&] { return PacketConnect(in.node); })
                                                 : std::function<int()>([&] { return TcpConnect(port); });
        for (const int points : sizes) {
            const LongWave w(points, 7);
            for (int round = 1; round <= 2; ++round) {
                const MemoryRound m = LoadOnce(connect, usb, w);
                ok = ok && m.seconds > 0;
                std::printf("%-8s | %8d points | load %d | %7.2f s | %6.1f / %6.1f MB (+%.1f)\n", road, points,
                            round, m.seconds, m.beforeKb / 1024.0, m.peakKb / 1024.0,
                            (m.peakKb - m.beforeKb) / 1024.0);
                std::fflush(stdout);
            }
        }
    }
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 5;
    int kib = 16 << 10;
    bool contended = false;
    std::string only;  // the roads whose names contain it
    QString rootIn = QDir::tempPath();
    bool memory = false;
    std::vector<int> points = {1 << 20, 16 << 20, 64 << 20};
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--memory") {
            memory = true;
        } else if (a == "--points" && i + 1 < argc) {
            points.clear();
            for (const QByteArray& n : QByteArray(argv[++i]).split(',')) points.push_back(std::max(9, n.toInt()));
        } else if (a == "--short") {
            rounds = 1;
            kib = 1 << 10;
        } else if (a == "--rounds" && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--mib" && i + 1 < argc) {
            kib = std::max(1, std::atoi(argv[++i])) << 10;
        } else if (a == "--kib" && i + 1 < argc) {
            kib = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--contended") {
            contended = true;
        } else if (a == "--only" && i + 1 < argc) {
            only = argv[++i];
        } else if (a == "--root-in" && i + 1 < argc) {
            rootIn = QString::fromLocal8Bit(argv[++i]);
        }
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    auto instrument = std::make_unique<Instrument>(rootIn);
    Instrument& in = *instrument;
    if (memory) {
        const int r = MemoryRounds(in, points, only);
        instrument->ui.reset();
        GadgetDrivers::RemoveSimulation();
        return r;
    }
    const uint16_t productPort = in.ui->pNetServer->Port();

    uint16_t refPort = 0, rawPort = 0;
    const int refTcp = TcpListener(&refPort);
    const int rawTcp = TcpListener(&rawPort);
    const QString refPath = in.root.path() + "/run/ack-peer.sock";
    const QString rawPath = in.root.path() + "/run/raw-copy.sock";
    // The reference's stored file, on the instrument's file system.
    const QString refStore = in.root.path() + "/run/reference.ddf";
    QDir().mkpath(in.root.path() + "/run");
    const int refUsb = PacketListener(refPath);
    const int rawUsb = PacketListener(rawPath);

    const QByteArray wave = Wave(kib << 10);
    QByteArray stored(kib << 10, '\0');
    for (int i = 0; i < stored.size(); ++i) stored[i] = char(i % 63);

    struct Road {
        const char* name;
        bool usb;
        bool store;
    };
    const Road roads[] = {{"TCP load", false, false}, {"TCP store", false, true},
                          {"USB load", true, false},  {"USB store", true, true}};
    bool allOk = true;
    BusyLoops busy;
    const auto timed = [&](const std::function<double()>& transfer) {
        if (contended) busy.Start();
        const double seconds = transfer();
        busy.Stop();
        return seconds;
    };
    std::printf("%d KiB per transfer, %d rounds; MB/s min/median from the start frame's answer to the end\n"
                "frame's, ratio = product / (ack-only peer + prescribed work) per round, and each product\n"
                "round / the peer's median; waits: the GUI thread's fixed waits (ms, median) from the start\n"
                "answer until it took the end, not taken off\n",
                kib, rounds);
    if (contended) std::printf("a busy loop on each of %zu CPUs while each transfer ran\n", BusyLoops::Cpus().size());
    std::printf("%-10s | %-17s | %-5s | %-17s | %-17s | %-17s | %-11s | %s\n", "road", "product", "waits",
                "ack-only peer", "peer + work", "raw copy", "ratio", "/ peer median");
    for (const Road& r : roads) {
        if (std::string(r.name).find(only) == std::string::npos) continue;
        const QByteArray& file = r.store ? stored : wave;
        const Upload u = MakeUpload(file, r.store ? kStoredName : kWaveName, r.store ? kDestStore : kDestLoad, r.usb);
        std::function<int()> product = r.usb ? std::function<int()>([&] { return PacketConnect(in.node); })
                                             : std::function<int()>([&] { return TcpConnect(productPort); });
        std::function<int()> reference = r.usb ? std::function<int()>([&] { return PacketConnect(refPath); })
                                               : std::function<int()>([&] { return TcpConnect(refPort); });
        std::function<int()> raw = r.usb ? std::function<int()>([&] { return PacketConnect(rawPath); })
                                         : std::function<int()>([&] { return TcpConnect(rawPort); });
        Figures f;
        const double mb = double(file.size()) / 1e6;
        // One for the road, as the instrument keeps its wave memory.
        PrescribedWork work(r.store, refStore);
        for (int k = 0; k < rounds; ++k) {
            double waited = 0;
            const double p = timed([&] { return OnInstrument(product, r.usb, u, &waited); });
            const double a = timed([&] { return OnReference(r.usb ? refUsb : refTcp, reference, r.usb, u, nullptr); });
            const double q = timed([&] { return OnReference(r.usb ? refUsb : refTcp, reference, r.usb, u, &work); });
            const double c = timed([&] { return RawCopy(r.usb ? rawUsb : rawTcp, raw, r.usb, file.size()); });
            if (p <= 0 || a <= 0 || q <= 0 || c <= 0) {
                std::fprintf(stderr,
                             "%s: a transfer failed (product %.3f s, ack-only %.3f s, reference %.3f s, raw %.3f s)\n",
                             r.name, p, a, q, c);
                allOk = false;
                break;
            }
            f.product.push_back(mb / p);
            f.waits.push_back(waited * 1000);
            f.ackOnly.push_back(mb / a);
            f.reference.push_back(mb / q);
            f.raw.push_back(mb / c);
            f.ratio.push_back(q / p);
        }
        if (r.store) {
            const QFileInfo done(Root::Path(QString(kStoreFolder) + "/" + kStoredName));
            if (done.size() != stored.size()) {
                std::fprintf(stderr, "%s: the stored file holds %lld bytes\n", r.name, done.size());
                allOk = false;
            }
        }
        std::vector<double> againstMedian;
        for (double v : f.product) againstMedian.push_back(v / Median(f.reference));
        std::printf("%-10s | %7.1f / %7.1f | %5.0f | %7.1f / %7.1f | %7.1f / %7.1f | %7.1f / %7.1f | %.2f / %.2f | "
                    "%.2f / %.2f\n",
                    r.name, Min(f.product), Median(f.product), Median(f.waits), Min(f.ackOnly), Median(f.ackOnly),
                    Min(f.reference), Median(f.reference), Min(f.raw), Median(f.raw), Min(f.ratio), Median(f.ratio),
                    Min(againstMedian), Median(againstMedian));
        std::fflush(stdout);
    }
    for (int fd : {refTcp, rawTcp, refUsb, rawUsb}) ::close(fd);
    instrument->ui.reset();
    GadgetDrivers::RemoveSimulation();
    instrument.reset();
    return allOk ? 0 : 1;
}
