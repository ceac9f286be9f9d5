// Stock VXI-11 clients against the running worker: pyvisa-py on Debian's
// system Python and lxi-tools, through the host's portmapper (hence one at a
// time: the suite's name carries "Portmapper", and PortmapperLock below).
#include "core/record/HWinfoStore.h"
#include "remote/tests/scpi/ScpiWorkerFixture.h"
#include "remote/scpi/vxi11/Vxi11Server.h"
#include "testsupport/TcpConnect.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <netinet/in.h>
#include <rpc/pmap_clnt.h>
#include <sys/socket.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace {

// The portmapper's registrations belong to the host, and a server that finds
// another's live entries serves beside them, where the peers do not look. CTest's resource lock keeps one
// run's tests apart; this lock keeps apart the runs that share the host (CI
// tests several builds at once), held from before the server starts until
// after it has gone. The test's time-out bounds the wait.
class PortmapperLock {
public:
    PortmapperLock() : fd_(open((QDir::tempPath() + "/wavegen-portmapper.lock").toLocal8Bit().constData(),
                                O_RDONLY | O_CREAT | O_CLOEXEC, 0666)) {
        int rc = fd_;
        while (fd_ >= 0 && (rc = flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (rc < 0) error_ = errno;
    }
    ~PortmapperLock() {
        if (fd_ >= 0) close(fd_);
    }
    PortmapperLock(const PortmapperLock&) = delete;
    PortmapperLock& operator=(const PortmapperLock&) = delete;
    // 0 once held, else why not.
    int error() const { return error_; }

private:
    int fd_;
    int error_ = 0;
};

bool Registered() {
    return RunPeer("rpcinfo", {"-T", "tcp", "127.0.0.1", "395183", "1"}, 5000).exitCode == 0;
}

class StockPeersPortmapperTest : public ScpiWorkerFixture {
protected:
    void SetUp() override {
        if (RunPeer("rpcinfo", {"-p", "127.0.0.1"}, 5000).exitCode != 0)
            GTEST_SKIP() << "no portmapper answers (tools/rpcbind-up.sh starts one)";
        ASSERT_EQ(lock_.error(), 0) << "the host's portmapper lock: " << std::strerror(lock_.error());
        setenv("WAVEGEN_PORTMAPPER", "1", 1);
        PreSetHWI();
        ScpiWorkerFixture::SetUp();
        QElapsedTimer t;
        t.start();
        while (!Registered() && t.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_TRUE(Registered());
    }

    // Taken as the fixture is made, released as it goes, after TearDown has
    // stopped the server.
    PortmapperLock lock_;
};

TEST_F(StockPeersPortmapperTest, PyvisaQueriesReadsWritesAndClears) {
    const PeerRun r = RunPeer("/usr/bin/python3", {WAVEGEN_SOURCE_DIR "/tools/scpi-peers.py"}, 120000);
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(r.out.trimmed().split('\n').last().toUtf8()).object();
    EXPECT_EQ(o["idn"].toString().toStdString(), Idn());
    EXPECT_EQ(o["conf_size"].toInt(), 2148);
    EXPECT_TRUE(o["conf_unchanged"].toBool());
    EXPECT_TRUE(o["conf_again"].toBool());
    EXPECT_EQ(o["errors"].toString().toStdString(), "0,\"No error\"\r\n");
    EXPECT_EQ(o["after_clear"].toString().toStdString(), Idn());
    EXPECT_EQ(o["upload_idn"].toString().toStdString(), Idn());
    const QJsonArray own = o["own_replies"].toArray();
    ASSERT_EQ(own.size(), 2);
    EXPECT_EQ(own[0].toString().toStdString(), Idn().substr(0, Idn().size() - 2) + ";" + Idn());
    EXPECT_EQ(own[1].toString().toStdString(), Idn());
    ASSERT_EQ(host.arbs.size(), 1u);
    EXPECT_EQ(host.arbs[0].size(), 1024 * 1024);
    std::cout << "pyvisa-py *IDN? latency: median " << o["latency_median_ms"].toDouble() << " ms, 99th percentile "
              << o["latency_p99_ms"].toDouble() << " ms; 1 MiB upload to the next reply: "
              << o["upload_mib_per_s"].toDouble() << " MiB/s\n";
}

TEST_F(StockPeersPortmapperTest, LxiToolsQueryAndBenchmark) {
    const PeerRun idn = RunPeer("lxi", {"scpi", "-a", "127.0.0.1", "*IDN?"});
    EXPECT_EQ(idn.exitCode, 0) << idn.out.toStdString();
    EXPECT_TRUE(idn.out.contains("KOVAL Technologies,WG-SIM 2000,SN42,00.00.0001")) << idn.out.toStdString();
    const PeerRun bench = RunPeer("lxi", {"benchmark", "-a", "127.0.0.1", "-c", "200"}, 120000);
    EXPECT_EQ(bench.exitCode, 0) << bench.out.toStdString();
    std::cout << "lxi benchmark: " << QString(bench.out).replace(QChar(13), QChar(10)).trimmed().toStdString() << "\n";
}

// The TCP port the portmapper names for the core program; 0 for none.
int CorePort() {
    const PeerRun r = RunPeer("rpcinfo", {"-p", "127.0.0.1"}, 5000);
    for (const QString& line : r.out.split('\n')) {
        const QStringList f = line.simplified().split(' ');
        if (f.size() >= 4 && f[0] == "395183" && f[2] == "tcp") return f[3].toInt();
    }
    return 0;
}

// A switch back to the PC link leaves the host as a start in that mode does:
// no programs registered, no port that takes a connection.
TEST_F(StockPeersPortmapperTest, AStoppedWorkerWithdrawsTheServiceAndItsPorts) {
    const int port = CorePort();
    ASSERT_NE(port, 0);
    worker.reset();
    EXPECT_FALSE(Registered());
    EXPECT_EQ(CorePort(), 0);
    const int fd = TcpConnect(uint16_t(port));
    EXPECT_LT(fd, 0) << "the service's port still takes connections";
    if (fd >= 0) ::close(fd);
    const PeerRun lxi = RunPeer("lxi", {"scpi", "-a", "127.0.0.1", "*IDN?"}, 30000);
    EXPECT_FALSE(lxi.exitCode == 0 && lxi.out.trimmed().isEmpty()) << "lxi found a service that answers nothing";
    // The next start serves again.
    worker = std::make_unique<scpi_thread>(&host);
    QElapsedTimer t;
    t.start();
    while (!Registered() && t.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(Registered());
    const PeerRun idn = RunPeer("lxi", {"scpi", "-a", "127.0.0.1", "*IDN?"});
    EXPECT_TRUE(idn.out.contains("KOVAL Technologies,WG-SIM 2000,SN42")) << idn.out.toStdString();
}

// The entries of another instrument on the host: its programs on a TCP port
// that listens and a UDP port that is bound, for as long as it lives.
class OtherInstrument {
public:
    OtherInstrument() {
        tcp_ = Bound(SOCK_STREAM);
        udp_ = Bound(SOCK_DGRAM);
        for (unsigned long prog : kProgs) {
            pmap_set(prog, 1, IPPROTO_TCP, Port(tcp_));
            pmap_set(prog, 1, IPPROTO_UDP, Port(udp_));
        }
    }
    ~OtherInstrument() {
        Leave();
        for (unsigned long prog : kProgs) pmap_unset(prog, 1);
    }
    // Gone without withdrawing its entries (killed): they are stale now.
    void Leave() {
        for (int* fd : {&tcp_, &udp_})
            if (*fd >= 0) ::close(*fd);
        tcp_ = udp_ = -1;
    }
    int tcpPort() const { return port_; }

private:
    static constexpr unsigned long kProgs[] = {395183, 395184, 395185};
    int Bound(int type) {
        const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port_));
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return fd;
        if (type == SOCK_STREAM) ::listen(fd, 4);
        port_ = Port(fd);
        return fd;
    }
    static int Port(int fd) {
        sockaddr_in a{};
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        return ntohs(a.sin_port);
    }
    int tcp_ = -1, udp_ = -1, port_ = 0;
};

std::string WhenServed() {
    QElapsedTimer t;
    t.start();
    while (Vxi11::Whereabouts().empty() && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return Vxi11::Whereabouts();
}

// A second instrument's start never takes or removes a live one's entries:
// it serves on its own port, and its stop leaves them; entries whose server
// has gone are withdrawn and replaced.
TEST_F(StockPeersPortmapperTest, AnotherInstrumentsLiveEntriesStayAndStaleOnesGo) {
    worker.reset();
    OtherInstrument other;
    ASSERT_EQ(CorePort(), other.tcpPort());
    worker = std::make_unique<scpi_thread>(&host);
    const std::string alone = WhenServed();
    EXPECT_NE(alone.find(" alone (another instrument's entries stand in the portmapper)"), std::string::npos) << alone;
    EXPECT_EQ(CorePort(), other.tcpPort());
    const int own = std::atoi(alone.c_str() + std::strlen("VXI-11 on port "));
    ASSERT_NE(own, 0) << alone;
    const int fd = TcpConnect(uint16_t(own));
    EXPECT_GE(fd, 0) << "it serves on the port it names";
    if (fd >= 0) ::close(fd);
    worker.reset();
    EXPECT_EQ(CorePort(), other.tcpPort()) << "its stop withdrew another's entries";

    other.Leave();
    worker = std::make_unique<scpi_thread>(&host);
    EXPECT_EQ(WhenServed().rfind("VXI-11 through the portmapper (port ", 0), 0u) << Vxi11::Whereabouts();
    EXPECT_NE(CorePort(), other.tcpPort());
    EXPECT_NE(CorePort(), 0);
    const PeerRun idn = RunPeer("lxi", {"scpi", "-a", "127.0.0.1", "*IDN?"});
    EXPECT_TRUE(idn.out.contains("KOVAL Technologies,WG-SIM 2000,SN42")) << idn.out.toStdString();
}

}  // namespace
