/*
 * Checks how the identifiers an instrument takes from its host (a message queue key, ports and a
 * D-Bus address) follow from its root path and the environment. The first three tests give Derive
 * a fake environment held in one shared map, so a test has to set or clear that map before it
 * derives. The last test goes to the kernel: it makes two temporary roots in turn, takes Current
 * under each, and holds the queues and sockets of both at once to show that they do not collide.
 */
#include "platform/seams/HostResources.h"
#include "testsupport/TempRoot.h"

#include <arpa/inet.h>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <netinet/in.h>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

std::map<std::string, std::string>& Env() {
    static std::map<std::string, std::string> env;
    return env;
}
const char* FakeEnv(const char* name) {
    // The pointer handed out points into the map, so it is good only until that entry changes. A
    // missing name gives nullptr, as getenv does, which differs from a variable set to an empty
    // text.
    auto it = Env().find(name);
    return it == Env().end() ? nullptr : it->second.c_str();
}

// Binds a socket of the type on 127.0.0.1 and the port; the port it got, or -1.
int BoundPort(int type, uint16_t port, int& fd) {
    fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // On failure fd may still be an open socket, so closing it is left to the caller in either
    // case.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return -1;
    socklen_t len = sizeof addr;
    // Binding to port 0 lets the kernel choose a free port, so the number has to be read back from
    // the socket.
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    return ntohs(addr.sin_port);
}

// The layout msgsnd and msgrcv need: a long in front, above 0 when sending. The sizes passed to
// them count the text alone, 8 bytes here.
struct Msg {
    long type;
    char text[8];
};

}  // namespace

TEST(HostResources, TheInstrumentUsesTheBoardsOwn) {
    Env() = {{HostResources::kPcLinkPortEnv, "9"}, {HostResources::kPortmapperEnv, "0"}};
    const HostResources::Set s = HostResources::Derive("", FakeEnv);
    EXPECT_EQ(s.scpiQueueKey, 1025);
    EXPECT_EQ(s.pcLinkPort, 7262) << "the environment changes nothing on the board";
    EXPECT_EQ(s.vxi11.core, 395183u);
    EXPECT_EQ(s.vxi11.abort, 395184u);
    EXPECT_EQ(s.vxi11.interrupt, 395185u);
    EXPECT_EQ(s.vxi11.version, 1u);
    EXPECT_TRUE(s.vxi11.portmapper);
    EXPECT_EQ(s.dbusAddress, "");
}

TEST(HostResources, EachRootGetsItsOwnQueueAndBus) {
    Env().clear();
    const HostResources::Set a = HostResources::Derive("/tmp/root-a", FakeEnv);
    const HostResources::Set b = HostResources::Derive("/tmp/root-b", FakeEnv);
    EXPECT_NE(a.scpiQueueKey, b.scpiQueueKey);
    EXPECT_EQ(a.scpiQueueKey, HostResources::Derive("/tmp/root-a", FakeEnv).scpiQueueKey) << "stable per root";
    for (const HostResources::Set& s : {a, b}) {
        EXPECT_NE(s.scpiQueueKey, 1025);
        EXPECT_GT(s.scpiQueueKey, 0);
        EXPECT_EQ(s.pcLinkPort, 0) << "any free port";
        EXPECT_FALSE(s.vxi11.portmapper);
    }
    EXPECT_EQ(a.dbusAddress, "unix:path=/tmp/root-a/run/dbus/system_bus_socket");
}

TEST(HostResources, PortsComeFromTheEnvironmentOnlyWhenWellFormed) {
    struct Case {
        // Refused texts give 0, the same as asking for any free port. Cut to 16 bits, "-1" would
        // have become 65535, and "0x50" read as hexadecimal would be 80.
        const char* text;
        uint16_t port;
    } cases[] = {{"7262", 7262}, {"0", 0}, {"65535", 65535}, {"65536", 0}, {"-1", 0},
                 {"+80", 0},     {"80x", 0}, {"", 0},        {" 80", 0},    {"0x50", 0}};
    for (const Case& c : cases) {
        Env() = {{HostResources::kPcLinkPortEnv, c.text}, {HostResources::kVxi11PortEnv, c.text}};
        const HostResources::Set s = HostResources::Derive("/r", FakeEnv);
        EXPECT_EQ(s.pcLinkPort, c.port) << c.text;
        EXPECT_EQ(s.vxi11.port, c.port) << c.text;
    }
    Env() = {{HostResources::kPortmapperEnv, "1"}};
    EXPECT_TRUE(HostResources::Derive("/r", FakeEnv).vxi11.portmapper);
}

TEST(HostResources, TwoInstrumentsOnTwoRootsHaveSeparateQueuesAndPorts) {
    TempRoot first;
    const HostResources::Set a = HostResources::Current();
    TempRoot second;
    const HostResources::Set b = HostResources::Current();
    ASSERT_NE(a.scpiQueueKey, b.scpiQueueKey);

    // Both queues at once: what one instrument posts the other never sees.
    const int qa = msgget(a.scpiQueueKey, IPC_CREAT | 0600);
    const int qb = msgget(b.scpiQueueKey, IPC_CREAT | 0600);
    ASSERT_GE(qa, 0);
    ASSERT_GE(qb, 0);
    EXPECT_NE(qa, qb);
    Msg m{1, "scpi"};
    ASSERT_EQ(msgsnd(qa, &m, sizeof m.text, IPC_NOWAIT), 0);
    Msg got{};
    // Type 0 takes the first message of any type, and IPC_NOWAIT turns an empty queue into an
    // error instead of a wait without end.
    EXPECT_LT(msgrcv(qb, &got, sizeof got.text, 0, IPC_NOWAIT), 0);
    EXPECT_EQ(msgrcv(qa, &got, sizeof got.text, 0, IPC_NOWAIT), ssize_t(sizeof got.text));
    // System V queues outlive the process, so they have to be removed by hand.
    msgctl(qa, IPC_RMID, nullptr);
    msgctl(qb, IPC_RMID, nullptr);

    // Both PC links listening at once, TCP and UDP.
    int fds[4];
    const int tcpA = BoundPort(SOCK_STREAM, a.pcLinkPort, fds[0]);
    const int tcpB = BoundPort(SOCK_STREAM, b.pcLinkPort, fds[1]);
    const int udpA = BoundPort(SOCK_DGRAM, a.pcLinkPort, fds[2]);
    const int udpB = BoundPort(SOCK_DGRAM, b.pcLinkPort, fds[3]);
    // The sockets stay open until the last one is bound; closed earlier, a port could be handed
    // out twice.
    for (int fd : fds) ::close(fd);
    EXPECT_GT(tcpA, 0);
    EXPECT_GT(tcpB, 0);
    EXPECT_GT(udpA, 0);
    EXPECT_GT(udpB, 0);
    EXPECT_NE(tcpA, tcpB);
    EXPECT_NE(udpA, udpB);
}
