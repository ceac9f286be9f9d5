// SCPI over VXI-11: the instrument beside a yardstick, in one run. The real
// wavegen runs on a fresh simulated root with its USB port in USBTMC mode (so
// its SCPI worker and VXI-11 service run); wavegen_vxi11_reference is the
// smallest rpcgen server of the same vxi11.x, with a fixed reply. Both listen
// on loopback ports the kernel hands out; one client of our own drives both
// alike, rounds of the two taking turns.
//
// Figures, each as product, reference and product / reference (min/median
// over the rounds, the ratio taken within each round):
//   *IDN? queries per second and their p99 latency (a write and a read each);
//   64 Ki-point, 1 MiB and 4 MB wave uploads: "WARB1:CARRier", the ".bsv" image in writes
//   of the link's maxRecvSize (1024), then a query, which the instrument
//   answers once the wave is loaded. The loader's fixed progress pauses
//   (waves above ARB_PROGRESS_FROM points) are reported apart and left out of
//   the product's rate; "writes" is the rate of the writes alone.
//
//   wavegen_vxi11_bench [--short | --idn] [--contended] [--wavegen PATH] [--reference PATH]
//   (--short: one small round, for the test run; --idn: the queries alone,
//   for a profile of them, with each thread's CPU time and run slices per
//   query; --contended: a busy loop on each CPU the run may use while each
//   side's round runs, and no pass before the first round, which is then the
//   first after the start; --wavegen, --reference: other programs in their
//   place, such as another build to compare on one machine, or a wrapper that
//   profiles)
#include "bench/BusyLoops.h"
#include "core/synth/CArbReader.h"
#include "core/record/HWinfo.h"
#include "core/record/HWinfoStore.h"
#include "platform/seams/Root.h"
#include "remote/scpi/vxi11/Vxi11Server.h"
#include "testsupport/FreePort.h"
#include "testsupport/Vxi11Peer.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using SteadyClock = std::chrono::steady_clock;

double Since(SteadyClock::time_point t0) { return std::chrono::duration<double>(SteadyClock::now() - t0).count(); }

// A child process with the given environment additions, its output in log.
class Child {
public:
    Child(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& log) {
        pid_ = ::fork();
        if (pid_ != 0) return;
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(out, 2);
        for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ~Child() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        for (int i = 0; i < 100; ++i) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    bool Running() const { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

// A link to inst0 on the port, once the server there answers.
std::unique_ptr<Vxi11Peer> Connect(uint16_t port, const Child& server, int seconds) {
    const auto t0 = SteadyClock::now();
    while (Since(t0) < seconds && server.Running()) {
        auto peer = std::make_unique<Vxi11Peer>(port, 10000);
        if (peer->ok() && peer->CreateLink() == 0) return peer;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return nullptr;
}

// A fresh root laid out by the launcher, whose settings start the USB port
// in USBTMC mode: only then does the instrument run its SCPI worker.
bool LayOutRoot(const QString& dir) {
    const std::string layout = std::string("bash '") + WAVEGEN_SOURCE_DIR + "/tools/layout-root.sh' '" +
                               dir.toStdString() + "' >/dev/null";
    if (std::system(layout.c_str()) != 0) return false;
    setenv("WAVEGEN_ROOT", dir.toLocal8Bit().constData(), 1);
    Root::Reload();
    PreSetHWI();
    HWinfo.UsbMode = 1;
    ResetLastSavedImage();
    SaveSysParam(kParmDatPath);
    return QFile::exists(Root::Path(QString(kParmDatPath)));
}

QByteArray Wave(int points) {
    QByteArray wave = "[HEAD]: bench\r\n";
    if (points > ARB_PROGRESS_FROM) wave += "MAX:32767\r\nMIN:-32768\r\n";
    wave += "[DATA]:" + QByteArray::number(points) + "\r\n";
    wave.reserve(wave.size() + points * 2);
    for (int i = 0; i < points; ++i) {
        const short s = short((i % 2000) * 16 - 16000);
        wave.append(reinterpret_cast<const char*>(&s), 2);
    }
    return wave;
}

double FixedPauseSeconds(int points) {
    return points > ARB_PROGRESS_FROM ? (ARB_PROGRESS_SHOW_MS + ARB_PROGRESS_END_MS) / 1000.0 : 0.0;
}

bool gFailed = false;
void Fail(const std::string& what) {
    if (!gFailed) std::fprintf(stderr, "vxi11 bench: %s\n", what.c_str());
    gFailed = true;
}

// What each thread of a process has run so far, from the scheduler's own
// accounting (/proc/PID/task/TID/schedstat): time on a CPU, time waiting for
// one, and how many times it was put on a CPU (wake-ups and preemptions).
struct ThreadRun {
    std::string name;
    double cpuNs = 0, waitNs = 0, slices = 0;
    double userTicks = 0, systemTicks = 0;  // of /proc/PID/task/TID/stat
    double preempted = 0;                   // of the slices, those that ended without a wait
};
std::map<int, ThreadRun> Threads(pid_t pid) {
    std::map<int, ThreadRun> threads;
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = ::opendir(dir.c_str());
    if (!d) return threads;
    while (const dirent* e = ::readdir(d)) {
        if (e->d_name[0] == '.') continue;
        ThreadRun t;
        std::ifstream comm(dir + "/" + e->d_name + "/comm");
        std::getline(comm, t.name);
        std::ifstream stat(dir + "/" + e->d_name + "/schedstat");
        if (!(stat >> t.cpuNs >> t.waitNs >> t.slices)) continue;
        // The fields after the name, which ends at the last ')'.
        std::ifstream ticks(dir + "/" + e->d_name + "/stat");
        std::string line;
        std::getline(ticks, line);
        std::istringstream fields(line.substr(line.rfind(')') + 2));
        std::string field;
        for (int i = 3; i < 14 && fields >> field; ++i) {
        }
        fields >> t.userTicks >> t.systemTicks;
        std::ifstream status(dir + "/" + e->d_name + "/status");
        while (std::getline(status, line))
            if (line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) t.preempted = std::atof(line.c_str() + 27);
        threads[std::atoi(e->d_name)] = t;
    }
    ::closedir(d);
    return threads;
}

// Per query, by thread: CPU (and the share of it in user space) and run-queue
// wait in microseconds, slices (and those of them that were preempted).
void PrintThreads(const char* who, const std::map<int, ThreadRun>& before, const std::map<int, ThreadRun>& after,
                  int queries) {
    double cpu = 0, slices = 0;
    for (const auto& a : after) {
        const auto b = before.find(a.first);
        if (b == before.end()) continue;
        const double c = (a.second.cpuNs - b->second.cpuNs) / 1000 / queries;
        const double w = (a.second.waitNs - b->second.waitNs) / 1000 / queries;
        const double s = (a.second.slices - b->second.slices) / queries;
        const double preempted = (a.second.preempted - b->second.preempted) / queries;
        const double user = a.second.userTicks - b->second.userTicks;
        const double ticks = user + a.second.systemTicks - b->second.systemTicks;
        if (a.second.name == BusyLoops::kName) continue;
        cpu += c;
        slices += s;
        if (c < 0.05 && s < 0.01) continue;
        std::printf("  %-10s %-7d %-16s cpu %6.1f us (%3.0f%% user)  waited %6.1f us  slices %5.2f (%4.2f preempted)\n",
                    who, a.first, a.second.name.c_str(), c, ticks > 0 ? 100 * user / ticks : 0.0, w, s, preempted);
    }
    std::printf("  %-10s all threads: cpu %.1f us, slices %.2f per query\n", who, cpu, slices);
}

struct IdnFigures {
    double rate = 0;   // queries per second
    double p99Ms = 0;
};

IdnFigures Idn(Vxi11Peer& peer, int queries, const std::string& expect) {
    std::vector<double> latency;
    latency.reserve(size_t(queries));
    const auto t0 = SteadyClock::now();
    for (int i = 0; i < queries; ++i) {
        const auto q0 = SteadyClock::now();
        const std::string reply = peer.Query("*IDN?\n");
        latency.push_back(Since(q0));
        if (reply != expect) {
            Fail("*IDN? replied \"" + reply + "\"");
            return {};
        }
    }
    IdnFigures f;
    f.rate = queries / Since(t0);
    std::sort(latency.begin(), latency.end());
    f.p99Ms = latency[std::min(latency.size() - 1, size_t(std::ceil(latency.size() * 0.99)) - 1)] * 1000;
    return f;
}

struct UploadFigures {
    double writesRate = 0;  // bytes per second of the writes alone
    double rate = 0;        // bytes per second until the wave is loaded, fixed pauses left out
};

UploadFigures Upload(Vxi11Peer& peer, const QByteArray& wave, double pauseSeconds, const std::string& expect) {
    const auto t0 = SteadyClock::now();
    if (peer.Write("WARB1:CARRier\n") != 0) Fail("WARB1:CARRier refused");
    for (int at = 0; at < wave.size(); at += int(Vxi11::kMaxRecvSize)) {
        const int n = std::min(int(Vxi11::kMaxRecvSize), wave.size() - at);
        if (peer.Write(wave.constData() + at, size_t(n), at + n == wave.size()) != 0) {
            Fail("a wave write was refused");
            return {};
        }
    }
    const double writes = Since(t0);
    const std::string reply = peer.Query("*IDN?\n");
    const double total = Since(t0) - pauseSeconds;
    if (reply != expect) Fail("the query after the upload replied \"" + reply + "\"");
    return UploadFigures{wave.size() / writes, wave.size() / total};
}

// One figure over the rounds: product and reference values, ratio per round.
struct Figure {
    std::string name, unit;
    double scale = 1;
    std::vector<double> product, reference;
};

std::pair<double, double> MinMedian(std::vector<double> v) {
    if (v.empty()) return {0, 0};
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2]};
}

void Print(const Figure& f) {
    std::vector<double> ratio;
    for (size_t i = 0; i < f.product.size(); ++i)
        ratio.push_back(f.reference[i] > 0 ? f.product[i] / f.reference[i] : 0);
    const auto p = MinMedian(f.product), r = MinMedian(f.reference), q = MinMedian(ratio);
    char product[64], reference[64];
    std::snprintf(product, sizeof product, "%.4g/%.4g", p.first * f.scale, p.second * f.scale);
    std::snprintf(reference, sizeof reference, "%.4g/%.4g", r.first * f.scale, r.second * f.scale);
    std::printf("%-34s %-9s %-20s %-20s %.2f/%.2f\n", f.name.c_str(), f.unit.c_str(), product, reference, q.first,
                q.second);
}

// Each product round against the reference's median: under other load a
// single round that stalls shows here, where the ratio of two rounds side by
// side may hide it.
void PrintAgainstMedian(const Figure& f) {
    const double median = MinMedian(f.reference).second;
    std::vector<double> ratio;
    for (double p : f.product) ratio.push_back(median > 0 ? p / median : 0);
    std::printf("%-34s rounds:", (f.name + " / reference median").c_str());
    for (double r : ratio) std::printf(" %.2f", r);
    const auto q = MinMedian(ratio);
    std::printf("; min/median %.2f/%.2f\n", q.first, q.second);
}

std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

}  // namespace

int main(int argc, char** argv) {
    bool quick = false, idnOnly = false, hop = false, contended = false;
    std::string wavegen = WAVEGEN_BINARY, referenceServer = REFERENCE_BINARY;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--short") == 0) quick = true;
        else if (std::strcmp(argv[i], "--idn") == 0) idnOnly = true;
        else if (std::strcmp(argv[i], "--wavegen") == 0 && i + 1 < argc) wavegen = argv[++i];
        else if (std::strcmp(argv[i], "--reference") == 0 && i + 1 < argc) referenceServer = argv[++i];
        else if (std::strcmp(argv[i], "--hop") == 0) hop = true;
        else if (std::strcmp(argv[i], "--contended") == 0) contended = true;
        else {
            std::fprintf(stderr, "usage: %s [--short | --idn] [--contended] [--hop] [--wavegen PATH] [--reference PATH]\n", argv[0]);
            return 2;
        }
    }
    const int rounds = quick ? 1 : 5;
    const int queries = quick ? 200 : 5000;
    std::printf("load average at start: %s\n", LoadAverage().c_str());

    QTemporaryDir root;
    if (!root.isValid() || !LayOutRoot(root.path())) {
        std::fprintf(stderr, "vxi11 bench: cannot lay out a root\n");
        return 1;
    }
    const uint16_t productPort = FreePort();
    const std::string productLog = root.filePath("out.log").toStdString();
    Child product({wavegen},
                  {"WAVEGEN_ROOT=" + root.path().toStdString(), "QT_QPA_PLATFORM=offscreen",
                   "WAVEGEN_VXI11_PORT=" + std::to_string(productPort)},
                  productLog);
    auto productPeer = Connect(productPort, product, 60);
    if (!productPeer) {
        std::fprintf(stderr, "vxi11 bench: the instrument never served VXI-11 (log: %s)\n", productLog.c_str());
        root.setAutoRemove(false);
        return 1;
    }
    // The reference answers what the instrument answers, byte for byte.
    const std::string idn = productPeer->Query("*IDN?\n");
    if (idn.rfind("KOVAL", 0) != 0) {
        std::fprintf(stderr, "vxi11 bench: *IDN? replied \"%s\"\n", idn.c_str());
        return 1;
    }
    // VXI-11 is served before the window has finished starting (the board's
    // fixed waits): a parameter query is answered by the GUI thread, so once
    // it replies the start-up is over and no round waits behind it.
    if (productPeer->Query("CHAN1:BAS:FREQ?\n").empty()) {
        std::fprintf(stderr, "vxi11 bench: the instrument never answered a parameter query\n");
        return 1;
    }
    const uint16_t referencePort = FreePort();
    std::vector<std::string> referenceArgs{referenceServer, std::to_string(referencePort), idn};
    if (hop) referenceArgs.push_back("hop");
    Child reference(referenceArgs, {},
                    root.filePath("reference.log").toStdString());
    auto referencePeer = Connect(referencePort, reference, 20);
    if (!referencePeer) {
        std::fprintf(stderr, "vxi11 bench: the reference server never answered\n");
        return 1;
    }

    const int tinyPoints = 65536;     // 128 KiB of samples
    const int smallPoints = 524288;   // 1 MiB of samples
    const int largePoints = 2000000;  // 4 MB of samples
    const QByteArray tiny = Wave(tinyPoints), small = Wave(smallPoints), large = Wave(largePoints);
    Figure idnRate{"*IDN? rate", "/s", 1, {}, {}};
    Figure idnP99{"*IDN? p99 latency", "ms", 1, {}, {}};
    Figure tinyWrites{"64 Ki-point upload, writes", "MB/s", 1e-6, {}, {}};
    Figure tinyRate{"64 Ki-point upload, until loaded", "MB/s", 1e-6, {}, {}};
    Figure smallWrites{"1 MiB upload, writes", "MB/s", 1e-6, {}, {}};
    Figure smallRate{"1 MiB upload, until loaded", "MB/s", 1e-6, {}, {}};
    Figure largeWrites{"4 MB upload, writes", "MB/s", 1e-6, {}, {}};
    Figure largeRate{"4 MB upload, until loaded", "MB/s", 1e-6, {}, {}};
    // A first pass of each road, so neither side is measured cold; under
    // load the first round after the start is measured as it comes.
    if (!contended) {
        Idn(*productPeer, quick ? 20 : 200, idn);
        Idn(*referencePeer, quick ? 20 : 200, idn);
    }
    BusyLoops busy;
    for (int round = 0; round < rounds && !gFailed; ++round) {
        for (Vxi11Peer* peer : {productPeer.get(), referencePeer.get()}) {
            const bool isProduct = peer == productPeer.get();
            if (contended) busy.Start();
            const pid_t pid = isProduct ? product.pid() : reference.pid();
            const auto before = Threads(pid), selfBefore = Threads(::getpid());
            const IdnFigures f = Idn(*peer, queries, idn);
            if (idnOnly) {
                std::printf("round %d, %s: %.0f queries/s\n", round + 1, isProduct ? "product" : "reference", f.rate);
                PrintThreads(isProduct ? "product" : "reference", before, Threads(pid), queries);
                PrintThreads("client", selfBefore, Threads(::getpid()), queries);
            }
            (isProduct ? idnRate.product : idnRate.reference).push_back(f.rate);
            (isProduct ? idnP99.product : idnP99.reference).push_back(f.p99Ms);
            if (idnOnly) {
                busy.Stop();
                continue;
            }
            const UploadFigures t = Upload(*peer, tiny, 0, idn);
            (isProduct ? tinyWrites.product : tinyWrites.reference).push_back(t.writesRate);
            (isProduct ? tinyRate.product : tinyRate.reference).push_back(t.rate);
            const UploadFigures s = Upload(*peer, small, isProduct ? FixedPauseSeconds(smallPoints) : 0, idn);
            (isProduct ? smallWrites.product : smallWrites.reference).push_back(s.writesRate);
            (isProduct ? smallRate.product : smallRate.reference).push_back(s.rate);
            const UploadFigures l = Upload(*peer, large, isProduct ? FixedPauseSeconds(largePoints) : 0, idn);
            (isProduct ? largeWrites.product : largeWrites.reference).push_back(l.writesRate);
            (isProduct ? largeRate.product : largeRate.reference).push_back(l.rate);
            busy.Stop();
        }
    }
    if (gFailed) return 1;
    std::printf("%d round(s), %d queries each, writes of %lu bytes; min/median", rounds, queries,
                Vxi11::kMaxRecvSize);
    if (contended) std::printf("; a busy loop on each of %zu CPUs while each side's round ran", BusyLoops::Cpus().size());
    std::printf("\n");
    std::printf("%-34s %-9s %-20s %-20s %s\n", "figure", "unit", "product", "reference", "ratio");
    for (const Figure* f : {&idnRate, &idnP99, &tinyWrites, &tinyRate, &smallWrites, &smallRate, &largeWrites, &largeRate})
        if (!f->product.empty()) Print(*f);
    for (const Figure* f : {&idnRate, &tinyRate})
        if (!f->product.empty()) PrintAgainstMedian(*f);
    std::printf("fixed pauses of the loader, left out above: 1 MiB %.0f ms, 4 MB %.0f ms per upload\n",
                FixedPauseSeconds(smallPoints) * 1000, FixedPauseSeconds(largePoints) * 1000);
    std::printf("load average at end: %s\n", LoadAverage().c_str());
    return 0;
}
