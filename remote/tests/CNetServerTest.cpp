// The LAN transport on real loopback sockets, each test on its own free port.
#include "Cmd13Frames.h"
#include "FakeCommHost.h"
#include "core/cal/CChCharacter.h"
#include "core/record/CRC.h"
#include "core/state/CSysParam.h"
#include "platform/seams/Clock.h"
#include "remote/pclink/CComm.h"
#include "remote/pclink/CNetServer.h"
#include "testsupport/PcLinkPeer.h"
#include "testsupport/SimBoard.h"
#include "testsupport/TempRoot.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkInterface>
#include <QTcpSocket>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

QByteArray NetFrame(int cmd, int ch, int addr, const QByteArray& data = {}) {
    return PcLinkFrame(cmd, ch, addr, data);
}

// Runs the event loop until done() or 3 s have passed.
bool Until(const std::function<bool()>& done, int ms = 3000) {
    // Server and client share this thread, so nothing moves on either side unless events are
    // processed here. The condition is tested before the clock, so one that already holds succeeds
    // at once. Running out of time gives false and fails no test by itself; the caller has to
    // check.
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Unlike Until, this uses up its whole time. It serves where a part must arrive separately, or
// where the absence of further traffic is to be shown.
void Spin(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Runs the real server and its engine on the fake host. Sockets are served by the event loop of
// the test's own thread, so the helpers below process events while they wait.
class CNetServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The variable names the network interface the server works with, so it is set before the
        // server is built.
        setenv("WAVEGEN_NETIF", loopbackName().toLocal8Bit().constData(), 1);
        SysParam.Init();
        // Port 0 lets the system choose a free number, which Port() reports afterwards. A server
        // that could not listen reports 0, so the check below stops the test early.
        server = std::make_unique<CNetServer>(&host, 0);
        ASSERT_NE(server->Port(), 0);
    }
    void TearDown() override {
        // The server goes first, while the host it points to still exists. The environment and the
        // serial number belong to the process and would otherwise reach the next test.
        server.reset();
        unsetenv("WAVEGEN_NETIF");
        CSysParam::SetSN("");
    }
    // The loopback interface has different names on different systems, so it is found by its flag;
    // the fixed name is a last resort.
    static QString loopbackName() {
        for (const QNetworkInterface& i : QNetworkInterface::allInterfaces())
            if (i.flags() & QNetworkInterface::IsLoopBack) return i.name();
        return "lo";
    }
    std::unique_ptr<QTcpSocket> Client() {
        auto c = std::make_unique<QTcpSocket>();
        c->connectToHost(QHostAddress::LocalHost, server->Port());
        // The system completes the connection from the listening queue, so this returns before the
        // server has accepted. That happens when events are next processed.
        EXPECT_TRUE(c->waitForConnected(3000));
        return c;
    }
    QByteArray Answer(QTcpSocket& c, int bytes) {
        // The result is ignored on purpose: after a timeout the read returns what there is, and
        // the caller sees the short size. Bytes beyond the requested count stay in the socket for
        // the next call.
        Until([&] { return c.bytesAvailable() >= bytes; });
        return c.read(bytes);
    }

    // A discovery request with a right check word.
    static QByteArray Request(int cmd, const uint8_t ip[4], const char* name) {
        // Zero-filling ends the name and gives the unused bytes a fixed value, which matters
        // because the check word covers them too.
        COMM_UDP r{};
        r.magic = kCommMagic;
        r.cmd = uint8_t(cmd);
        std::memcpy(r.ip, ip, 4);
        std::strncpy(r.name, name, sizeof r.name - 1);
        // Computed last, over the 60 bytes behind the magic and the check word itself. A field
        // changed after this makes the request invalid unless the sum is renewed.
        r.ecc = CRC::CRC16(reinterpret_cast<const unsigned char*>(&r) + 4, sizeof r - 4);
        return QByteArray(reinterpret_cast<const char*>(&r), sizeof r);
    }
    // What a PC at 127.0.0.2 gets for its datagram; empty when nothing comes.
    // Silence is waited for 300 ms.
    QByteArray Discover(const QByteArray& datagram, const QHostAddress& from = QHostAddress("127.0.0.2")) {
        // The socket is bound to a second loopback address by default because requests sent from
        // the server's own address go unanswered. The wait ends with the first datagram; a silent
        // server costs the full 300 ms.
        QUdpSocket pc;
        EXPECT_TRUE(pc.bind(from, 0));
        pc.writeDatagram(datagram, QHostAddress::LocalHost, server->Port());
        QByteArray got;
        Until([&] {
            if (!pc.hasPendingDatagrams()) return false;
            got.resize(int(pc.pendingDatagramSize()));
            pc.readDatagram(got.data(), got.size());
            return true;
        }, 300);
        return got;
    }

    Clock::ScopedVirtual clock_;
    SimBoard board_;
    FakeCommHost host;
    std::unique_ptr<CNetServer> server;
};

TEST_F(CNetServerTest, FramesAreCutFromTheStreamWhateverTheReadsHold) {
    auto c = Client();
    const QByteArray read = NetFrame(CMD_READ, 0, 0x8009);
    const QByteArray version = NetFrame(CMD_READ, 0, 0x903);
    // One frame in two writes, then two frames in one write.
    c->write(read.left(20));
    c->flush();
    Spin(50);  // the first part arrives alone
    c->write(read.mid(20));
    c->write(version + read);
    // Three answers of 64 bytes, in the order of the requests. The addresses echoed at byte 6 of
    // each show that no frame was lost or swapped.
    const QByteArray a = Answer(*c, 3 * 64);
    ASSERT_EQ(a.size(), 192);
    EXPECT_EQ(a.mid(6, 2), QByteArray::fromHex("0980"));
    EXPECT_EQ(a.mid(64 + 10, 9), QByteArray("1.01.0712"));
    EXPECT_EQ(a.mid(128 + 6, 2), QByteArray::fromHex("0980"));
    // Starts at a value that is no success, so a state that was not copied cannot pass.
    int16_t state = 1;
    std::memcpy(&state, a.constData() + 64 + 8, 2);
    EXPECT_EQ(state, 0) << "no -100 for a second frame in the same read";
}

TEST_F(CNetServerTest, BlocksAreReadWholeWhateverTheWritesHold) {
    auto c = Client();
    QByteArray block;
    // A pattern with period 251 does not line up with buffers whose size is a power of two, so a
    // piece that is lost, repeated or moved changes the bytes.
    for (int i = 0; i < 70000; ++i) block.append(char(i % 251));
    const QByteArray start = Cmd13Frame({kFlagStart, "p.ddf", uint32_t(2 * block.size())}, false);
    const QByteArray data0 = Cmd13Frame({kFlagData, "p.ddf", uint32_t(block.size()), 0, 0}, false, block);
    const QByteArray data1 = Cmd13Frame({kFlagData, "p.ddf", uint32_t(block.size()), 0, 1}, false, block);
    const QByteArray end = Cmd13Frame({kFlagEnd, "p.ddf"}, false);
    // The start frame and the first data frame with part of its block in one
    // write, the rest of the block in pieces, the next block with the end frame.
    const std::vector<QByteArray> writes = {start + data0 + block.left(1000), block.mid(1000, 1),
                                            block.mid(1001, 40000), block.mid(41001),
                                            data1.left(5), data1.mid(5) + block + end};
    // The first block arrives as 1000, 1, 40000 and 28999 bytes, and the second data frame is
    // split after five bytes of its head. The pause lets the server read each piece before the
    // next is written.
    for (const QByteArray& w : writes) {
        c->write(w);
        c->flush();
        Spin(20);
    }
    // One answer for each frame: start, two data frames, end. The blocks that follow the data
    // frames get none of their own.
    const QByteArray a = Answer(*c, 4 * kFileFrameLan);
    ASSERT_EQ(a.size(), 4 * kFileFrameLan);
    for (int i = 0; i < 4; ++i) {
        int32_t state = 1;
        // File frames keep a 32-bit state at byte 20, unlike the 16-bit one at byte 8 of plain
        // frames.
        std::memcpy(&state, a.constData() + i * kFileFrameLan + 20, 4);
        EXPECT_EQ(state, 0) << "answer " << i;
    }
    // Each block reaches the host once and in one piece, however the stream was divided.
    ASSERT_EQ(host.patterns.size(), 2u);
    EXPECT_EQ(host.patterns[0], block);
    EXPECT_EQ(host.patterns[1], block);
}

// A refused command-13 frame is taken whole from the stream and answered with
// a plain state frame, whose record flags read zero.
TEST_F(CNetServerTest, ACommand13FrameRefusedBusyIsTakenWhole) {
    auto c = Client();
    const QByteArray frame13 = Cmd13Frame({kFlagStart, "p.ddf", 100}, false);
    // This frame is longer than a plain one. A server that removed only the plain length after
    // refusing it would read the remaining bytes as the next command.
    ASSERT_EQ(frame13.size(), kFileFrameLan);
    const QByteArray version = NetFrame(CMD_READ, 0, 0x903);
    struct Case {
        const char* why;
        bool otherLinkHolds;
        bool keyBoardLocked;
    } cases[] = {{"other link", true, false}, {"keyboard locked", false, true}};
    for (const Case& k : cases) {
        const char* why = k.why;
        // Each row switches on one of the two causes of a busy answer and leaves the other off.
        host.canLock = !k.otherLinkHolds;
        host.keyBoardLocked = k.keyBoardLocked;
        c->write(frame13 + version);
        c->flush();
        // Both answers have the plain frame size, although the first request was a longer file
        // frame.
        const QByteArray a = Answer(*c, 2 * kLanFrame);
        ASSERT_EQ(a.size(), 2 * kLanFrame) << why;
        EXPECT_EQ(a.left(8), frame13.left(8)) << why;
        EXPECT_EQ(PcLinkState(a), COMM_BUSY) << why;
        EXPECT_EQ(a.mid(12, 4), QByteArray(4, '\0')) << why << ": record flags of a plain state frame";
        const QByteArray b = a.mid(kLanFrame);
        EXPECT_EQ(b.left(8), version.left(8)) << why << ": the next frame is the read, not the rest of the first";
        EXPECT_EQ(PcLinkState(b), COMM_BUSY) << why;
        // With the panel free again, the same read must run normally, which shows that the stream
        // is still cut at the right places.
        host.canLock = true;
        host.keyBoardLocked = false;
        c->write(version);
        c->flush();
        EXPECT_EQ(Answer(*c, kLanFrame).mid(10, 9), QByteArray("1.01.0712")) << why;
        EXPECT_EQ(server->Comm()->RxStateNow(), CComm::RX_COMMAND) << why;
    }
    // Each request has been answered and read by now, so surplus bytes could come only from a
    // leftover of a refused frame.
    Spin(50);
    EXPECT_EQ(c->bytesAvailable(), 0) << "an answer too many";
}

TEST_F(CNetServerTest, AClientGoneInTheMiddleOfATransferGivesThePanelBack) {
    {
        auto c = Client();
        const QByteArray block(1000, 'b');
        // Only 300 of the 1000 announced bytes are sent, which leaves the engine in the middle of
        // the block.
        c->write(Cmd13Frame({kFlagStart, "p.ddf", 1000}, false) + Cmd13Frame({kFlagData, "p.ddf", 1000}, false, block) +
                 block.left(300));
        c->flush();
        ASSERT_TRUE(Until([&] { return server->Comm()->RxStateNow() == CComm::RX_TRANSFER; }));
        EXPECT_FALSE(host.Called("release 2 15000")) << "the transfer keeps the panel";
    }
    // The socket was destroyed at the end of the scope above. The server learns of it through the
    // event loop, then has to return the panel and go back to waiting for commands.
    EXPECT_TRUE(Until([&] { return host.Called("release 2 15000"); }));
    EXPECT_EQ(server->Comm()->RxStateNow(), CComm::RX_COMMAND);
}

TEST_F(CNetServerTest, ANewClientReplacesTheOldOneAndStartsAfresh) {
    auto first = Client();
    // The first client leaves a whole-file receive half done.
    COMM_WriteReadFile h{};
    h.magic = kCommMagic;
    h.cmd = CMD_FILE_TO_INSTRUMENT;
    h.size = 1000;
    std::strcpy(h.name, "a.cal");
    first->write(reinterpret_cast<const char*>(&h), sizeof h);
    // Waiting for the answer makes sure that the head has been processed before the state is
    // examined.
    Answer(*first, 64);
    ASSERT_EQ(server->Comm()->RxStateNow(), CComm::RX_WHOLE_FILE);
    // Had the engine kept its state, the next 64 bytes would count as part of the 1000 the first
    // client announced, and the version read below would get no reply of its own.
    auto second = Client();
    Until([&] { return first->state() != QAbstractSocket::ConnectedState; });
    EXPECT_NE(first->state(), QAbstractSocket::ConnectedState) << "the old connection is closed";
    second->write(NetFrame(CMD_READ, 0, 0x903));
    const QByteArray a = Answer(*second, 64);
    EXPECT_EQ(a.mid(10, 9), QByteArray("1.01.0712")) << "the new client starts with commands";
}

// Counts the parameter reads that reached the host; the prefix with its blank keeps other calls
// out.
int Reads(FakeCommHost& host) {
    int n = 0;
    for (const std::string& c : host.Calls()) n += c.rfind("read ", 0) == 0 ? 1 : 0;
    return n;
}

TEST_F(CNetServerTest, FramesOfAClientThatHungUpAreDropped) {
    QByteArray frames;
    // 200 reads are enough to tell the two outcomes apart: without dropping, the count would come
    // near 200.
    for (int i = 0; i < 200; ++i) frames += NetFrame(CMD_READ, 0, 0x8009);
    {
        auto c = Client();
        c->write(frames);
        c->flush();
        c->close();
    }
    Spin(500);
    // The limit is above zero because a few frames may run before the server notices that the
    // connection is closed.
    EXPECT_LT(Reads(host), 10) << "frames that nobody will read were run";
    // A new client is served as usual.
    auto next = Client();
    next->write(NetFrame(CMD_READ, 0, 0x903));
    EXPECT_EQ(Answer(*next, 64).mid(10, 9), QByteArray("1.01.0712"));
}

TEST_F(CNetServerTest, OneCommandPerPassKeepsDiscoveryLive) {
    auto c = Client();
    QByteArray frames;
    constexpr int kFrames = 100;
    for (int i = 0; i < kFrames; ++i) frames += NetFrame(CMD_READ, 0, 0x8009);
    const uint8_t other[4] = {192, 168, 1, 50};
    QUdpSocket pc;
    ASSERT_TRUE(pc.bind(QHostAddress("127.0.0.2"), 0));
    // All 100 commands are on their way before the discovery request, so a server that emptied its
    // buffer in one go would answer discovery last.
    c->write(frames);
    c->flush();
    // One pass of the event loop at a time.
    QElapsedTimer t;
    t.start();
    while (Reads(host) == 0 && t.elapsed() < 3000) QCoreApplication::processEvents();
    // Sent once the first command has run, while later ones are still waiting. The loop below goes
    // on one pass at a time and stops at the first datagram, so the count taken next belongs to
    // that moment.
    pc.writeDatagram(Request(2, other, "ID?"), QHostAddress::LocalHost, server->Port());
    while (!pc.hasPendingDatagrams() && t.elapsed() < 6000) QCoreApplication::processEvents();
    // Without an answer the value is -1, which fails the first check; a bare count could pass the
    // second one although discovery stayed silent.
    const int readsWhenAnswered = pc.hasPendingDatagrams() ? Reads(host) : -1;
    EXPECT_GE(readsWhenAnswered, 0) << "no discovery answer";
    EXPECT_LT(readsWhenAnswered, kFrames) << "discovery waited for every buffered command";
    EXPECT_EQ(Answer(*c, kFrames * 64).size(), kFrames * 64) << "every command is still answered";
}

TEST_F(CNetServerTest, DiscoveryAnswersAnIdentifyRequest) {
    const uint8_t other[4] = {192, 168, 1, 50};
    std::strncpy(Bandwidth.Tag, "DDS200M", sizeof Bandwidth.Tag);
    CSysParam::SetSN("SN-42");
    host.sysInfo = QStringList{"", "", "", "", "tail"};
    // The request is in small letters here and in capitals in other tests; both are answered.
    const QByteArray a = Discover(Request(1, other, "id?"));
    ASSERT_EQ(a.size(), 512);
    // The second word is 0x01fa, or 506: the bytes that follow the six of magic, length and check
    // word in a 512-byte answer. The check word covers exactly these.
    EXPECT_EQ(a.left(4), QByteArray::fromHex("bb55fa01"));
    uint16_t ecc = 0;
    std::memcpy(&ecc, a.constData() + 4, 2);
    EXPECT_EQ(ecc, CRC::CRC16(reinterpret_cast<const unsigned char*>(a.constData()) + 6, 506));
    EXPECT_EQ(uint8_t(a[6]), 1);
    // Built from a bare pointer, the array ends at the first zero byte, so the text is compared
    // without the padding behind it.
    const QByteArray text(a.constData() + 8);
    EXPECT_EQ(text, QString("#N:DDS200M#C:SG#P:%1#SN:SN-42;").arg(server->Port()).toLatin1());
    // With a model name in the first entry the answer gains the #IDN part; in the request above
    // that entry was empty and the part was left out. The request also shows that the device's own
    // tag is accepted as a name, in small letters too.
    host.sysInfo = QStringList{"MODEL", "", "", "", "tail"};
    EXPECT_TRUE(QByteArray(Discover(Request(1, other, "dds200m")).constData() + 8).endsWith("#IDN:MODEL%tail;"));
}

TEST_F(CNetServerTest, DiscoveryStaysSilentOrAnswersTheMagicAlone) {
    const uint8_t other[4] = {192, 168, 1, 50};
    const uint8_t own[4] = {127, 0, 0, 1};
    QByteArray flipped = Request(1, other, "ID?");
    // Byte 2 belongs to the check word, so the rest of the request is still right and the silence
    // comes from the sum.
    flipped[2] = char(flipped[2] ^ 0x01);
    EXPECT_TRUE(Discover(flipped).isEmpty()) << "a wrong check word";
    EXPECT_TRUE(Discover(Request(1, own, "ID?")).isEmpty()) << "asked for the own address";
    EXPECT_TRUE(Discover(Request(1, other, "other")).isEmpty()) << "another name";
    QByteArray tail = Request(1, other, "ID?");
    tail[40] = 'x';  // behind the name's end: still "ID?"
    // The sum has to be renewed after the change; otherwise the request would fail on it and prove
    // nothing about how the name is read.
    const uint16_t ecc = CRC::CRC16(reinterpret_cast<const unsigned char*>(tail.constData()) + 4, 60);
    tail.replace(2, 2, QByteArray(reinterpret_cast<const char*>(&ecc), 2));
    EXPECT_EQ(Discover(tail).size(), 512);
    // The cut removes the x at byte 40, so the zero-filled rest no longer matches the sum.
    EXPECT_TRUE(Discover(tail.left(30)).isEmpty()) << "short: zero-filled, so the check word fails";
    // Zero-filled, these 10 bytes would pass as a whole request.
    EXPECT_TRUE(Discover(Request(2, other, "").left(10)).isEmpty()) << "shorter than a request";
    // The same request at full length is answered, which leaves the length as the one reason for
    // the silence above.
    EXPECT_EQ(Discover(Request(2, other, "")).size(), 512);
    EXPECT_TRUE(Discover(Request(1, other, "ID?"), QHostAddress::LocalHost).isEmpty()) << "sent from the own address";
    const QByteArray a = Discover(Request(2, other, "ID?"));
    ASSERT_EQ(a.size(), 512);
    // Command 2 gets the magic and 510 zeros, with no text, length or check word.
    EXPECT_EQ(a, QByteArray::fromHex("bb55") + QByteArray(510, '\0'));
}

// A port another program holds is not shared: neither TCP nor, with TCP
// free, its UDP twin, where discovery requests would go to either.
TEST_F(CNetServerTest, APortHeldElsewhereIsRefusedAndNamed) {
    // The fixture's server already holds this number on TCP, so the second one must end with port
    // 0 and a message that names the protocol and the port.
    CNetServer second(&host, server->Port());
    EXPECT_EQ(second.Port(), 0);
    EXPECT_TRUE(second.ListenError().startsWith(QString("TCP port %1: ").arg(server->Port())))
        << second.ListenError().toStdString();

    // Only the UDP side of a number held: the TCP side of the same number
    // may belong to any other program's connection, so such a number is
    // given up for another.
    for (int attempt = 0;; ++attempt) {
        // Declared inside the loop, so each attempt releases its number and gets a new one from
        // the system.
        QUdpSocket other;
        ASSERT_TRUE(
            other.bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint));
        // The holder above allows its address to be shared, and the server still has to refuse: a
        // shared bind would succeed and split the discovery requests.
        CNetServer third(&host, other.localPort());
        EXPECT_EQ(third.Port(), 0);
        // A TCP message means that the number was taken on that side as well, so the attempt says
        // nothing about UDP. After ten retries the check below runs regardless and fails the test
        // instead of looping on.
        if (third.ListenError().startsWith(QString("TCP port %1: ").arg(other.localPort())) && attempt < 10) continue;
        EXPECT_TRUE(third.ListenError().startsWith(QString("UDP port %1: ").arg(other.localPort())))
            << third.ListenError().toStdString();
        break;
    }
}

TEST(CNetServerAddress, GatewayIsTheFirstAddressWithItsLastPartOne) {
    // The IPv6 entry and the loopback entry are passed over, and the first remaining address
    // supplies the upper three parts. The second usable address must not matter.
    const QList<QHostAddress> list{QHostAddress("::1"), QHostAddress::LocalHost, QHostAddress("10.1.2.3"),
                                   QHostAddress("192.168.0.9")};
    EXPECT_EQ(CNetServer::GatewayGuess(list), QHostAddress("10.1.2.1").toIPv4Address());
    // With loopback alone no address supplies the upper parts; they stay zero, and the last part
    // set to one gives the number 1.
    EXPECT_EQ(CNetServer::GatewayGuess({QHostAddress::LocalHost}), 1u);
    unsigned int g = 0;
    EXPECT_TRUE(CNetServer::getGateway(&g).isEmpty());
}

TEST(CNetServerAddress, AddressesOfTheNamedInterface) {
    TempRoot root;
    setenv("WAVEGEN_NETIF", "no-such-if0", 1);
    // A value other than zero, so the check below shows that a failed lookup clears the output and
    // does not leave it as it was.
    unsigned int ip = 5;
    EXPECT_TRUE(CNetServer::getIP(&ip).isEmpty());
    EXPECT_EQ(ip, 0u);
    EXPECT_TRUE(CNetServer::getHardWareAddress().isEmpty());
    // The variable belongs to the whole process, so it is removed before other tests run.
    unsetenv("WAVEGEN_NETIF");
}

}  // namespace
