// The VXI-11 service on a fixed loopback port, reached by real RPC clients:
// many clients side by side, and clients that hold the service hostage.
#include "core/record/HWinfo.h"
#include "core/record/HWinfoStore.h"
#include "remote/scpi/vxi11/Vxi11Connection.h"
#include "remote/scpi/vxi11/Vxi11Server.h"
#include "remote/scpi/worker/ScpiUploads.h"
#include "remote/tests/scpi/ScpiWorkerFixture.h"
#include "testsupport/Sanitized.h"
#include "testsupport/FreePort.h"
#include "testsupport/Vxi11Peer.h"
#include "testsupport/TcpConnect.h"
#include "testsupport/ThreadPolicies.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryFile>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string Words(std::initializer_list<uint32_t> words) {
    std::string out;
    for (uint32_t v : words) {
        const uint32_t be = htonl(v);
        out.append(reinterpret_cast<const char*>(&be), 4);
    }
    return out;
}

std::string Mark(size_t bytes, bool last) { return Words({uint32_t(bytes) | (last ? 0x80000000u : 0u)}); }

// A call's body without its record mark: the call header (no credentials),
// then the arguments.
std::string CallBody(uint32_t xid, uint32_t proc, const std::string& args) {
    return Words({xid, 0u, 2u, 395183u, 1u, proc, 0u, 0u, 0u, 0u}) + args;
}

// The start of a record holding a device_write call as a client sends it:
// the record mark for recordBytes, the call header and the write's
// arguments (link, io and lock time-outs, END) up to the length of its data.
std::string WriteCallStart(uint32_t recordBytes, uint32_t dataBytes) {
    return Mark(recordBytes, true) + CallBody(1, 11, Words({5000u, 1000u, 1000u, 8u, dataBytes}));
}

// create_link's arguments: client id, no lock, lock time-out, device "inst0".
const std::string kCreateLinkArgs = Words({0u, 0u, 0u, 5u}) + std::string("inst0\0\0\0", 8);

// Reads one reply record; empty when none came within 5 s.
std::string ReadRecord(int fd) {
    timeval tv{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    const auto exactly = [fd](size_t n) {
        std::string b(n, '\0');
        for (size_t got = 0; got < n;) {
            const ssize_t r = ::recv(fd, &b[got], n - got, 0);
            if (r <= 0) return std::string();
            got += size_t(r);
        }
        return b;
    };
    const std::string mark = exactly(4);
    if (mark.size() != 4) return {};
    uint32_t be;
    std::memcpy(&be, mark.data(), 4);
    return exactly(ntohl(be) & 0x7FFFFFFFu);
}

uint32_t WordAt(const std::string& record, size_t i) {
    uint32_t be = 0;
    if (record.size() >= 4 * (i + 1)) std::memcpy(&be, record.data() + 4 * i, 4);
    return ntohl(be);
}

int OpenDescriptors() {
    int n = 0;
    if (DIR* d = ::opendir("/proc/self/fd")) {
        while (::readdir(d)) ++n;
        ::closedir(d);
    }
    return n;
}

// Clients that connect and then say nothing, in a process of their own so
// that their descriptors are not the service's (only raw sockets there). They
// stay until the object goes.
class IdleClients {
public:
    IdleClients() {
        (void)!::pipe(ready_);
        (void)!::pipe(hold_);
    }
    // limit: the descriptor limit the clients run with.
    void Start(uint16_t port, int count, const rlimit& limit) {
        child_ = ::fork();
        if (child_ == 0) {
            ::setrlimit(RLIMIT_NOFILE, &limit);
            ::close(hold_[1]);
            int opened = 0;
            for (int i = 0; i < count; ++i) opened += TcpConnect(port) >= 0 ? 1 : 0;
            const char all = char(opened == count ? 1 : 0);
            (void)!::write(ready_[1], &all, 1);
            char wait;
            (void)!::read(hold_[0], &wait, 1);  // until the parent closes its end
            ::_exit(0);
        }
    }
    ~IdleClients() {
        for (int fd : {ready_[0], ready_[1], hold_[0], hold_[1]}) ::close(fd);
        int status = 0;
        if (child_ > 0) ::waitpid(child_, &status, 0);
    }
    // Waits until every client is connected; false when some could not.
    bool Connected() {
        char all = 0;
        if (child_ <= 0 || ::read(ready_[0], &all, 1) != 1) return false;
        return all == 1;
    }

private:
    int ready_[2] = {-1, -1};
    int hold_[2] = {-1, -1};
    pid_t child_ = -1;
};

rlimit MostDescriptors() {
    rlimit l{};
    ::getrlimit(RLIMIT_NOFILE, &l);
    l.rlim_cur = l.rlim_max;
    return l;
}

// Standard error of the whole test, kept in a file it can read at any time.
class StderrCapture {
public:
    StderrCapture() {
        file_.open();
        saved_ = ::dup(2);
        ::dup2(file_.handle(), 2);
    }
    ~StderrCapture() {
        ::dup2(saved_, 2);
        ::close(saved_);
    }
    QByteArray Text() {
        QFile f(file_.fileName());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

private:
    QTemporaryFile file_;
    int saved_ = -1;
};

class Vxi11LanTest : public ScpiWorkerFixture {
protected:
    void SetUp() override {
        port = FreePort();
        ASSERT_NE(port, 0);
        setenv("WAVEGEN_VXI11_PORT", std::to_string(port).c_str(), 1);
        Occupy();
        ScpiWorkerFixture::SetUp();
    }
    void TearDown() override {
        ScpiWorkerFixture::TearDown();
        unsetenv("WAVEGEN_VXI11_PORT");
        if (occupier >= 0) ::close(occupier);
    }
    virtual void Occupy() {}
    // Runs the GUI thread until the service has said how its start went.
    bool Started(int ms = 10000) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            const QByteArray log = err.Text();
            if (log.contains("vxi11_init ok!") || log.contains("vxi11 server init error")) return true;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return false;
    }
    // One client's *IDN? from its connection to the reply; empty when it failed.
    std::string TimedIdn(double* seconds) {
        std::string reply;
        OffGui([&] {
            const auto start = std::chrono::steady_clock::now();
            Vxi11Peer peer(port, 5000);
            if (peer.ok() && peer.CreateLink() == 0) reply = peer.Query("*IDN?\n");
            *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        });
        return reply;
    }

    StderrCapture err;
    uint16_t port = 0;
    int occupier = -1;
};

TEST_F(Vxi11LanTest, AFixedPortListensAndTheStartSaysSo) {
    ASSERT_TRUE(Started());
    EXPECT_TRUE(err.Text().contains("[usb-WARN]:vxi11_init ok!"));
    std::string idn;
    long lid = 0;
    OffGui([&] {
        Vxi11Peer peer(port);
        ASSERT_TRUE(peer.ok()) << "connection refused on the fixed port";
        ASSERT_EQ(peer.CreateLink(), 0);
        lid = peer.lid();
        idn = peer.Query("*IDN?\n");
        EXPECT_EQ(peer.DestroyLink(), 0);
        EXPECT_EQ(peer.Write("*IDN?\n"), Vxi11::kErrInvalidLink) << "a destroyed link is gone";
    });
    EXPECT_EQ(lid, Vxi11::kLink);
    EXPECT_EQ(idn, Idn());
}

// Every thread that answers a client (the service, the worker, the USBTMC
// reader) keeps wake-up preemption once it has answered: a hand-off to it
// never waits behind other work on its CPU.
TEST_F(Vxi11LanTest, TheThreadsThatAnswerRunUnderTheNormalPolicy) {
    ASSERT_TRUE(Started());
    double seconds = 0;
    ASSERT_EQ(TimedIdn(&seconds), Idn());
    EXPECT_EQ(ThreadsOffTheNormalPolicy(), std::vector<std::string>{});
}

class Vxi11TakenPortTest : public Vxi11LanTest {
protected:
    void Occupy() override {
        occupier = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        ASSERT_EQ(::bind(occupier, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        ASSERT_EQ(::listen(occupier, 4), 0);
    }
};

TEST_F(Vxi11TakenPortTest, AStartThatCannotServeSaysSo) {
    ASSERT_TRUE(Started());
    const QByteArray log = err.Text();
    EXPECT_TRUE(log.contains("cannot create tcp service.")) << log.toStdString();
    EXPECT_TRUE(log.contains("[usb-ERRO]:vxi11 server init error,retValue=-1")) << log.toStdString();
    EXPECT_FALSE(log.contains("vxi11_init ok!")) << log.toStdString();
}

// The clients are pyvisa-py's in a process of their own, so the service's RPC
// library is alone in this one.
TEST_F(Vxi11LanTest, FiftyClientsSideBySideGetOnlyTheirOwnReplies) {
    ASSERT_TRUE(Started());
    const QString idn = QString::fromStdString(Idn().substr(0, Idn().size() - 2));
    const PeerRun r = RunPeer("/usr/bin/python3", {WAVEGEN_SOURCE_DIR "/tools/vxi11-clients.py", QString::number(port),
                                                   "50", "7", idn},
                              120000);
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(r.out.trimmed().split('\n').last().toUtf8()).object();
    ASSERT_TRUE(o.contains("wrong")) << r.out.toStdString();
    EXPECT_EQ(o["failed"].toInt(), 0);
    EXPECT_EQ(o["wrong"].toInt(), 0) << o["first_wrong"].toString().toStdString();
}

TEST_F(Vxi11LanTest, LinksAreCappedAndFreedWithTheirConnection) {
    ASSERT_TRUE(Started());
    OffGui([&] {
        {
            std::vector<std::unique_ptr<Vxi11Peer>> peers;
            for (int i = 0; i < Vxi11::kMaxLinks; ++i) {
                peers.push_back(std::make_unique<Vxi11Peer>(port));
                ASSERT_EQ(peers.back()->CreateLink(), 0) << i;
            }
            Vxi11Peer extra(port);
            EXPECT_EQ(extra.CreateLink(), Vxi11::kErrOutOfResources);
        }
        // The connections closed without destroy_link: their links went with them.
        bool linked = false;
        for (int tries = 0; tries < 50 && !linked; ++tries) {
            Vxi11Peer again(port);
            linked = again.CreateLink() == 0;
            if (!linked) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_TRUE(linked);
    });
}

// Nothing ends a link made by a datagram: a full table frees the one idle
// longest for a new link, so datagrams alone never lock the clients out.
TEST_F(Vxi11LanTest, LinksMadeOverUdpMakeRoomForNewOnes) {
    ASSERT_TRUE(Started());
    OffGui([&] {
        std::vector<std::unique_ptr<Vxi11Peer>> udp;
        for (int i = 0; i < 40; ++i) {
            udp.push_back(std::make_unique<Vxi11Peer>(port, 5000, Vxi11Peer::Over::kUdp));
            ASSERT_TRUE(udp.back()->ok()) << i;
            ASSERT_EQ(udp.back()->CreateLink(), 0) << "datagram link " << i;
        }
        EXPECT_EQ(udp[0]->Clear(), Vxi11::kErrInvalidLink) << "the first link made room";
        EXPECT_EQ(udp[39]->Query("*IDN?\n"), Idn());
        Vxi11Peer tcp(port);
        ASSERT_EQ(tcp.CreateLink(), 0) << "a TCP client after 40 datagram links";
        EXPECT_EQ(tcp.Query("*IDN?\n"), Idn());
        // The one idle longest goes, not the oldest: link 9 was just used.
        EXPECT_EQ(udp[9]->Clear(), 0);
        Vxi11Peer again(port);
        ASSERT_EQ(again.CreateLink(), 0);
        EXPECT_EQ(udp[10]->Clear(), Vxi11::kErrInvalidLink);
        EXPECT_EQ(udp[9]->Clear(), 0);
        EXPECT_EQ(tcp.Query("*IDN?\n"), Idn()) << "a TCP link is never freed for another";
    });
}

TEST_F(Vxi11LanTest, HalfARecordHeldOpenDelaysNoOtherClient) {
    ASSERT_TRUE(Started());
    const int holder = TcpConnect(port);
    ASSERT_GE(holder, 0);
    // A write call of 200 bytes whose data never comes.
    const std::string start = WriteCallStart(200, 140);
    ASSERT_EQ(::send(holder, start.data(), start.size(), 0), ssize_t(start.size()));
    double seconds = 0;
    EXPECT_EQ(TimedIdn(&seconds), Idn());
    EXPECT_LT(seconds, 1.0 * kSanitizerSlowdown);
    ::close(holder);
}

// A call split into fragments, and a second call sent with it, are each
// answered, in order, on their own records.
TEST_F(Vxi11LanTest, CallsInFragmentsAndCallsSentTogetherAreEachAnswered) {
    ASSERT_TRUE(Started());
    const int fd = TcpConnect(port);
    ASSERT_GE(fd, 0);
    const std::string first = CallBody(71, 10, kCreateLinkArgs);
    const std::string second = CallBody(72, 10, kCreateLinkArgs);
    const std::string stream = Mark(10, false) + first.substr(0, 10) + Mark(0, false) +
                               Mark(first.size() - 10, true) + first.substr(10) + Mark(second.size(), true) + second;
    // Byte by byte across the first call's marks, then the rest at once.
    for (size_t i = 0; i < 20; ++i) ASSERT_EQ(::send(fd, stream.data() + i, 1, 0), 1);
    ASSERT_EQ(::send(fd, stream.data() + 20, stream.size() - 20, 0), ssize_t(stream.size() - 20));
    for (uint32_t xid : {71u, 72u}) {
        const std::string reply = ReadRecord(fd);
        ASSERT_GE(reply.size(), 40u) << xid;
        // xid, reply, accepted, no verifier, success; then error 0 and a link.
        EXPECT_EQ(WordAt(reply, 0), xid);
        EXPECT_EQ(WordAt(reply, 1), 1u);
        EXPECT_EQ(WordAt(reply, 2), 0u);
        EXPECT_EQ(WordAt(reply, 5), 0u);
        EXPECT_EQ(WordAt(reply, 6), 0u) << "the link's error";
        EXPECT_NE(WordAt(reply, 7), 0u) << "a link id";
    }
    ::close(fd);
}

// A reply of a megabyte (the screen, as noise) comes whole in one read, and
// the link answers as before after it.
TEST_F(Vxi11LanTest, AReplyOfAMegabyteComesWholeInOneRead) {
    ASSERT_TRUE(Started());
    host.screen = QImage(800, 480, QImage::Format_RGB32);
    std::mt19937 noise(7);
    for (int y = 0; y < host.screen.height(); ++y)
        for (int x = 0; x < host.screen.width(); ++x) host.screen.setPixel(x, y, QRgb(noise()));
    Vxi11Peer::Read screen;
    std::string idn;
    OffGui([&] {
        Vxi11Peer peer(port, 20000);
        ASSERT_EQ(peer.CreateLink(), 0);
        ASSERT_EQ(peer.Write("DISP:DATA?\n"), 0);
        screen = peer.ReadReply(8u << 20, 20000);
        idn = peer.Query("*IDN?\n");
    });
    ASSERT_GT(screen.data.size(), size_t(1) << 20);
    EXPECT_EQ(screen.reason, Vxi11::kReasonEnd);
    ASSERT_EQ(screen.data[0], '#');
    const size_t digits = size_t(screen.data[1] - '0');
    EXPECT_EQ(screen.data.size(), 2 + digits + std::stoul(screen.data.substr(2, digits)) + 2);
    EXPECT_EQ(idn, Idn());
}

// A client that sends calls and never reads their replies holds the service
// at most for the stall bound of one reply at a time, and once its replies
// have nowhere to go its connection is ended. Another client queries all
// the while.
TEST_F(Vxi11LanTest, AClientThatNeverReadsIsLetGoWithinItsStallBound) {
    ASSERT_TRUE(Started());
    const int flood = TcpConnect(port);
    ASSERT_GE(flood, 0);
    ::fcntl(flood, F_SETFL, ::fcntl(flood, F_GETFL) | O_NONBLOCK);
    // device_read on no link: a short error reply for each call.
    const std::string call = CallBody(9, 12, Words({0u, 64u, 0u, 0u, 0u, 0u}));
    std::string calls;
    for (int i = 0; i < 512; ++i) calls += Mark(call.size(), true) + call;
    std::atomic<bool> ended{false}, flooding{true};
    std::thread flooder([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(int(60 * kSanitizerSlowdown));
        for (size_t sent = 0; std::chrono::steady_clock::now() < until;) {
            const size_t at = sent % calls.size();
            const ssize_t n = ::send(flood, calls.data() + at, calls.size() - at, MSG_NOSIGNAL);
            if (n > 0) {
                sent += size_t(n);
                continue;
            }
            if (errno != EAGAIN && errno != EWOULDBLOCK) break;
            pollfd p{flood, POLLOUT, 0};
            ::poll(&p, 1, 100);
            if (p.revents & (POLLERR | POLLHUP)) break;
        }
        int error = 0;
        socklen_t len = sizeof error;
        ::getsockopt(flood, SOL_SOCKET, SO_ERROR, &error, &len);
        pollfd p{flood, 0, 0};
        ::poll(&p, 1, 0);
        ended = error != 0 || (p.revents & (POLLERR | POLLHUP)) != 0;
        flooding = false;
    });
    double slowest = 0;
    int answered = 0, asked = 0;
    OffGui([&] {
        while (flooding.load()) {
            const auto start = std::chrono::steady_clock::now();
            Vxi11Peer peer(port, 10000);
            const bool right = peer.ok() && peer.CreateLink() == 0 && peer.Query("*IDN?\n") == Idn();
            slowest = std::max(slowest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            ++asked;
            answered += right ? 1 : 0;
        }
    });
    flooder.join();
    ::close(flood);
    EXPECT_TRUE(ended) << "the connection of the client that never reads was not ended";
    EXPECT_EQ(answered, asked) << "the other client went unanswered";
    EXPECT_LT(slowest, (Vxi11Connection::kReplyStallMs / 1000.0 + 1.5) * kSanitizerSlowdown);
}

TEST_F(Vxi11LanTest, ThousandIdleConnectionsDelayNoOtherClient) {
#ifdef WAVEGEN_SANITIZED
    // The new client waits behind the thousand in the accept queue; accepting
    // them under instrumentation takes longer than its peer waits.
    GTEST_SKIP() << "a measure of the accept pace, not of a stall, in a sanitized build";
#endif
    ASSERT_TRUE(Started());
    const int before = OpenDescriptors();
    IdleClients idle;
    idle.Start(port, 1000, MostDescriptors());
    bool connected = false;
    OffGui([&] { connected = idle.Connected(); });
    EXPECT_TRUE(connected) << "the idle clients could not all connect";
    double seconds = 0;
    EXPECT_EQ(TimedIdn(&seconds), Idn());
    // Behind the thousand in the accept queue the answer takes over a second
    // on a loaded machine; a stalled service would not answer before the
    // peer's 5 s.
    EXPECT_LT(seconds, 3.0);
    // A few accepted connections may still wait for their turn to be closed.
    EXPECT_LE(OpenDescriptors() - before, Vxi11::kMaxConnections + 16) << "connections beyond the cap are closed";
}

double CpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

TEST_F(Vxi11LanTest, RunningOutOfDescriptorsNeverSpins) {
    ASSERT_TRUE(Started());
    double seconds = 0;
    // Every thread of the worker is up before the descriptors run out.
    ASSERT_EQ(TimedIdn(&seconds), Idn());
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    {
        IdleClients waiting;
        // Not one descriptor left for the service to accept with: every
        // number below the limit is taken.
        std::vector<int> fillers;
        const int highest = OpenDescriptors() + 64;
        for (int fd = ::dup(2); fd >= 0; fd = ::dup(2)) {
            fillers.push_back(fd);
            if (fd >= highest - 1) break;
        }
        rlimit low = saved;
        low.rlim_cur = rlim_t(highest);
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
        waiting.Start(port, 5, saved);
        EXPECT_TRUE(waiting.Connected());
        const double cpu = CpuSeconds();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const double used = CpuSeconds() - cpu;
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
        for (int fd : fillers) ::close(fd);
        EXPECT_LT(used, 0.5) << "the service spun while it could not accept";
    }
    EXPECT_EQ(TimedIdn(&seconds), Idn()) << "served again once descriptors are back";
}

// A child process that still holds the service's end of a connection (a
// fork that has not yet run its program) when the client goes: the service
// lets the connection go without spinning on it, and serves the next client.
TEST_F(Vxi11LanTest, AConnectionAChildProcessStillHoldsNeverSpins) {
    ASSERT_TRUE(Started());
    int hold[2] = {-1, -1};
    ASSERT_EQ(::pipe(hold), 0);
    pid_t child = -1;
    OffGui([&] {
        Vxi11Peer peer(port, 5000);
        ASSERT_TRUE(peer.ok());
        ASSERT_EQ(peer.CreateLink(), 0);
        ASSERT_EQ(peer.Query("*IDN?\n"), Idn());
        child = ::fork();
        if (child == 0) {
            // The child keeps the service's ends only: the client's end closes with the peer.
            for (int fd = 3; fd < FD_SETSIZE; ++fd) {
                sockaddr_in to{};
                socklen_t len = sizeof to;
                if (::getpeername(fd, reinterpret_cast<sockaddr*>(&to), &len) == 0 && ntohs(to.sin_port) == port)
                    ::close(fd);
            }
            ::close(hold[1]);
            char c;
            (void)!::read(hold[0], &c, 1);  // until the parent closes its end
            ::_exit(0);
        }
    });
    ::close(hold[0]);
    ASSERT_GT(child, 0);
    // No new client meanwhile: the connection's end is the only change.
    const double cpu = CpuSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double used = CpuSeconds() - cpu;
    double seconds = 0;
    EXPECT_EQ(TimedIdn(&seconds), Idn()) << "the next client is served";
    ::close(hold[1]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_LT(used, 0.5) << "the service spun on a connection it had let go";
}

TEST_F(Vxi11LanTest, ARecordBeyondTheMessageLimitIsNotTaken) {
    ASSERT_TRUE(Started());
    const int big = TcpConnect(port);
    ASSERT_GE(big, 0);
    // A write of 256 MiB: the connection ends instead of filling memory.
    const std::string start = WriteCallStart(0x10000000u + 60, 0x10000000u);
    ASSERT_EQ(::send(big, start.data(), start.size(), 0), ssize_t(start.size()));
    const std::string chunk(65536, '\0');
    bool closed = false;
    OffGui([&] {
        for (int i = 0; i < 200 && !closed; ++i) closed = ::send(big, chunk.data(), chunk.size(), MSG_NOSIGNAL) < 0;
        if (closed) return;
        char b;
        timeval tv{5, 0};
        ::setsockopt(big, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        const ssize_t r = ::recv(big, &b, 1, 0);
        closed = r == 0 || (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    });
    EXPECT_TRUE(closed);
    ::close(big);
    double seconds = 0;
    EXPECT_EQ(TimedIdn(&seconds), Idn());
}

// Link A arms an upload; link B's query in between runs and answers B, and
// A's next message is A's upload.
TEST_F(Vxi11LanTest, AnUploadBelongsToTheLinkThatArmedIt) {
    PreSetHWI();  // a settings image the instrument takes back
    ASSERT_TRUE(Started());
    std::string image;
    OffGui([&] {
        Vxi11Peer peer(port);
        ASSERT_EQ(peer.CreateLink(), 0);
        const std::string reply = peer.Query("SYST:CONF?\n");
        ASSERT_EQ(reply.size(), 6u + 2140 + 2);
        image = reply.substr(6, 2140);
    });
    const struct {
        const char* arm;
        std::string upload;
        const char* wave;  // the window's wave call after the size, or none
    } cases[] = {
        {"WARB1:CARR\n", "[HEAD]: wave\r\n*IDN?\n", " 0 base en"},
        {"WARB2:MOD\n", std::string(3000, 'w'), " 1 mod en"},
        {"SYST:CONF\n", image, nullptr},
    };
    for (const auto& c : cases) {
        host.Clear();
        host.arbs.clear();
        ScpiClearErrors();
        const int brightness = HWinfo.Brightness;
        HWinfo.Brightness = brightness == 70 ? 80 : 70;
        std::string b, after;
        long aLid = 0;
        OffGui([&] {
            Vxi11Peer a(port), other(port);
            ASSERT_EQ(a.CreateLink(), 0);
            ASSERT_EQ(other.CreateLink(), 0);
            aLid = a.lid();
            ASSERT_EQ(a.Write(c.arm), 0);
            b = other.Query("*IDN?\n");
            ASSERT_EQ(a.Write(c.upload), 0);
            after = a.Query("*IDN?\n");
        });
        EXPECT_EQ(b, Idn()) << c.arm;
        EXPECT_EQ(after, Idn()) << c.arm;
        EXPECT_TRUE(ScpiErrors().empty()) << c.arm << " " << ScpiErrors().front();
        const std::vector<std::string> calls = host.Calls();
        if (c.wave) {
            const std::string call = "arb " + std::to_string(c.upload.size()) + c.wave;
            EXPECT_NE(std::find(calls.begin(), calls.end(), call), calls.end()) << c.arm;
            ASSERT_EQ(host.arbs.size(), 1u) << c.arm;
            EXPECT_EQ(host.arbs[0].toStdString(), c.upload) << c.arm;
        } else {
            EXPECT_EQ(host.arbs.size(), 0u) << c.arm;
            EXPECT_EQ(HWinfo.Brightness, brightness) << "the image was loaded";
        }
        HWinfo.Brightness = brightness;
        EXPECT_EQ(ScpiUploads::Peek(aLid).kind, ScpiUploads::kNone) << c.arm;
    }
}

TEST_F(Vxi11LanTest, AClosedConnectionCancelsTheUploadItsLinkArmed) {
    ASSERT_TRUE(Started());
    auto a = std::make_unique<Vxi11Peer>(port);
    long lid = 0;
    OffGui([&] {
        ASSERT_EQ(a->CreateLink(), 0);
        lid = a->lid();
        ASSERT_EQ(a->Write("WARB1:CARR\n"), 0);
    });
    ASSERT_TRUE(ArmedAs(lid, ScpiUploads::kCarrierWave));
    a.reset();  // gone without destroy_link
    EXPECT_TRUE(ArmedAs(lid, ScpiUploads::kNone));
    double seconds = 0;
    EXPECT_EQ(TimedIdn(&seconds), Idn());
    EXPECT_TRUE(host.arbs.empty());
}

}  // namespace
