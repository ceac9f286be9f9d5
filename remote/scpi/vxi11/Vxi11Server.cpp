#include "remote/scpi/vxi11/Vxi11Server.h"

#include "platform/seams/HostResources.h"
#include "remote/scpi/ScpiLog.h"
#include "remote/scpi/vxi11/Vxi11Connection.h"
#include "remote/scpi/vxi11/Vxi11Portmapper.h"
#include "remote/scpi/vxi11/Vxi11WriteJoiner.h"
#include "remote/scpi/worker/ScpiMessages.h"
#include "remote/scpi/worker/ScpiUploads.h"

#include "vxi11/vxi11.h"

#include <rpc/pmap_clnt.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/select.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

extern "C" {
void device_async_1(struct svc_req* rqstp, SVCXPRT* transp);
void device_core_1(struct svc_req* rqstp, SVCXPRT* transp);
void device_intr_1(struct svc_req* rqstp, SVCXPRT* transp);
}

static_assert(DEVICE_CORE == HostResources::kVxi11Core && DEVICE_ASYNC == HostResources::kVxi11Abort &&
                  DEVICE_INTR == HostResources::kVxi11Interrupt && DEVICE_CORE_VERSION == HostResources::kVxi11Version,
              "vxi11.x names the programs of HostResources");

namespace {

// The RPC layer handles one call at a time and sends each result from these
// records after the procedure returned. Every link has its own joined
// writes, and its id names its messages, so its reads get only its replies.
struct Link {
    Vxi11WriteJoiner joiner;
    int fd = -1;  // the connection it was made on; -1 unknown
    uint64_t lastUse = 0;  // the link's last call, in call order
};
// The service thread runs until the program has ended: what it uses is never
// destroyed.
std::map<long, Link>& gLinks = *new std::map<long, Link>;
long gNextLink = Vxi11::kLink;
uint64_t gLinkCalls = 0;
std::vector<char>& gReadData = *new std::vector<char>;

// The programs as this process registers them, and whether the host's
// portmapper hears of them (the simulation's tests keep away from it); read
// at each start, none before the first.
HostResources::Vxi11& gResources = *new HostResources::Vxi11{};
const HostResources::Vxi11& Resources() { return gResources; }

// Whether this process's programs stand in the portmapper, on which ports;
// only those entries are withdrawn, never another instrument's.
bool gMapped = false;
uint16_t gUdpPort = 0;
uint16_t gTcpPort = 0;

void Unregister() {
    if (!gMapped) return;
    gMapped = false;
    Vxi11Portmapper::WithdrawOwn(Resources(), gUdpPort, gTcpPort);
}

// Where the service is, for the start's ready line; empty while it is not.
std::mutex gPlaceLock;
std::string& gPlace = *new std::string;

void SetPlace(const std::string& place) {
    std::lock_guard<std::mutex> guard(gPlaceLock);
    gPlace = place;
}

int Socket(int type, int protocol) { return Vxi11::ServiceSocket(type, protocol, Resources().port); }
using Vxi11::kNoSocket;
static_assert(kNoSocket != RPC_ANYSOCK, "a failure is not a request for any port");

bool Fail(const char* text) {
    SCPI_LOG("vxi-ERRO", "%s\r\n", text);
    return false;
}

struct Program {
    unsigned long HostResources::Vxi11::*prog;
    void (*dispatch)(struct svc_req*, SVCXPRT*);
    const char* udpError;
    const char* tcpError;
};
const Program kPrograms[] = {
    {&HostResources::Vxi11::abort, device_async_1, "unable to register (DEVICE_ASYNC, DEVICE_ASYNC_VERSION, udp).",
     "unable to register (DEVICE_ASYNC, DEVICE_ASYNC_VERSION, tcp)."},
    {&HostResources::Vxi11::core, device_core_1, "unable to register (DEVICE_CORE, DEVICE_CORE_VERSION, udp).",
     "unable to register (DEVICE_CORE, DEVICE_CORE_VERSION, tcp)."},
    {&HostResources::Vxi11::interrupt, device_intr_1, "unable to register (DEVICE_INTR, DEVICE_INTR_VERSION, udp).",
     "unable to register (DEVICE_INTR, DEVICE_INTR_VERSION, tcp)."},
};

bool RegisterAll(SVCXPRT* transp, int protocol) {
    const HostResources::Vxi11& r = Resources();
    // Protocol 0 registers with the dispatcher only.
    const int mapped = gMapped ? protocol : 0;
    for (const Program& p : kPrograms)
        if (!svc_register(transp, r.*p.prog, r.version, p.dispatch, mapped))
            return Fail(protocol == IPPROTO_UDP ? p.udpError : p.tcpError);
    return true;
}

// The service's own transports and descriptors; every other one it waits
// on is a connection it accepted.
SVCXPRT* gUdp = nullptr;
SVCXPRT* gTcp = nullptr;
int gUdpFd = -1;
int gTcpFd = -1;

// Off the portmapper, a client needs the one port: TCP picks a free one, and
// UDP takes the same (another try when that one is taken).
void SharedFreePort(int* udpSock, int* tcpSock) {
    constexpr int kTries = 20;
    *udpSock = *tcpSock = kNoSocket;
    for (int i = 0; i < kTries && *udpSock == kNoSocket; ++i) {
        const int tcp = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
        sockaddr_in a{};
        socklen_t len = sizeof a;
        a.sin_family = AF_INET;
        if (tcp < 0) return;
        if (::bind(tcp, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(tcp, SOMAXCONN) != 0 ||
            ::getsockname(tcp, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
            ::close(tcp);
            return;
        }
        *udpSock = Vxi11::ServiceSocket(SOCK_DGRAM, IPPROTO_UDP, ntohs(a.sin_port));
        if (*udpSock == kNoSocket) ::close(tcp);
        else *tcpSock = tcp;
    }
}

// The service's sockets: the configured port, else any (the portmapper
// names them), else one free port for both.
void ServiceSockets(int* udpSock, int* tcpSock) {
    if (Resources().port != 0 || gMapped) {
        *udpSock = Socket(SOCK_DGRAM, IPPROTO_UDP);
        *tcpSock = Socket(SOCK_STREAM, IPPROTO_TCP);
    } else {
        SharedFreePort(udpSock, tcpSock);
    }
}

std::string PlaceText(bool othersServe) {
    char text[160];
    if (gMapped)
        std::snprintf(text, sizeof text, "VXI-11 through the portmapper (port %u)", unsigned(gTcpPort));
    else if (othersServe)
        std::snprintf(text, sizeof text,
                      "VXI-11 on port %u alone (another instrument's entries stand in the portmapper)",
                      unsigned(gTcpPort));
    else
        std::snprintf(text, sizeof text, "VXI-11 on port %u (no portmapper)", unsigned(gTcpPort));
    return text;
}

bool Init() {
    gResources = HostResources::Current().vxi11;
    // Another instrument's live entries stay; stale ones go.
    const bool othersServe = Resources().portmapper && Vxi11Portmapper::OthersServe(Resources());
    gMapped = Resources().portmapper && !othersServe;
    gUdpPort = gTcpPort = 0;
    int udpSock = kNoSocket, tcpSock = kNoSocket;
    ServiceSockets(&udpSock, &tcpSock);
    SVCXPRT* udp = udpSock == kNoSocket ? nullptr : svcudp_create(udpSock);
    if (!udp) return Fail("cannot create udp service.");
    gUdp = udp;
    gUdpFd = udp->xp_fd;
    gUdpPort = udp->xp_port;
    if (!RegisterAll(udp, IPPROTO_UDP)) return false;
    SVCXPRT* tcp = tcpSock == kNoSocket ? nullptr : svctcp_create(tcpSock, 0, 0);
    if (!tcp) return Fail("cannot create tcp service.");
    gTcp = tcp;
    gTcpFd = tcp->xp_fd;
    gTcpPort = tcp->xp_port;
    // Accepted here, and never waited for: a client gone before its accept is no stall.
    (void)::fcntl(gTcpFd, F_SETFL, ::fcntl(gTcpFd, F_GETFL) | O_NONBLOCK);
    if (!RegisterAll(tcp, IPPROTO_TCP)) return false;
    SetPlace(PlaceText(othersServe));
    if (othersServe)
        SCPI_LOG("vxi-WARN", "another instrument's VXI-11 entries stand in the portmapper: serving on port %u alone\r\n",
                 unsigned(gTcpPort));
    return true;
}

// The connections the service holds, by descriptor, with the time of their
// last received bytes. Over the cap the oldest idle one is shut
// down; the RPC layer then reads its end and closes it.
struct Connection {
    int64_t lastUs = 0;
    bool closing = false;
    bool held = true;  // the RPC layer still polls it (this pass)
};
std::map<int, Connection>& gConns = *new std::map<int, Connection>;
constexpr int64_t kAcceptPauseUs = 100 * 1000;
// The service waits for input without a time-out while a stop can wake it
// (the wake descriptor): a time-out arms a timer in every wait, a cost each
// query pays. Without that descriptor it looks at the stop flag this often.
constexpr int kUntilInput = -1;
constexpr int kPollMs = 1000;
int64_t gAcceptAgainUs = 0;

// A stop asked of the service: the flag, and an eventfd that ends its wait.
std::atomic<bool> gStopping{false};
int gWakeFd = -1;

// The service thread outlives any clock a test installs, and its waits are
// the sockets' own (epoll): it orders its connections on the steady clock.
int64_t SteadyUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A link that goes takes its unread reply and its armed upload with it.
void Close(long lid) {
    scpi_msg_reply_drop(lid);
    ScpiUploads::Cancel(lid);
}

void DropLinksOf(int fd) {
    for (auto it = gLinks.begin(); it != gLinks.end();) {
        if (it->second.fd == fd) {
            Close(it->first);
            it = gLinks.erase(it);
        } else {
            ++it;
        }
    }
}

// Follows the RPC layer's table: a connection it has let go (destroyed in
// its pass, the descriptor closed) takes its links with them. Runs once per
// RPC call; true when a connection went.
bool DropGoneConnections() {
    for (auto& c : gConns) c.second.held = false;
    for (int i = 0; i < svc_max_pollfd; ++i) {
        const auto it = gConns.find(svc_pollfd[i].fd);
        if (it != gConns.end()) it->second.held = true;
    }
    bool gone = false;
    for (auto it = gConns.begin(); it != gConns.end();) {
        if (it->second.held) {
            ++it;
            continue;
        }
        DropLinksOf(it->first);
        it = gConns.erase(it);
        gone = true;
    }
    return gone;
}

bool ShutOldestIdle() {
    auto oldest = gConns.end();
    for (auto it = gConns.begin(); it != gConns.end(); ++it)
        if (!it->second.closing && (oldest == gConns.end() || it->second.lastUs < oldest->second.lastUs)) oldest = it;
    if (oldest == gConns.end()) return false;
    ::shutdown(oldest->first, SHUT_RDWR);
    oldest->second.closing = true;
    return true;
}

void CapConnections() {
    int open = 0;
    for (const auto& c : gConns) open += c.second.closing ? 0 : 1;
    for (; open > Vxi11::kMaxConnections; --open) ShutOldestIdle();
}

// Whether an accepted connection would get a descriptor the RPC layer can
// poll: out of them, its accept would retry without end.
bool DescriptorFree() {
    const int probe = ::fcntl(gTcpFd, F_DUPFD_CLOEXEC, 0);
    if (probe < 0) return false;
    ::close(probe);
    return probe < FD_SETSIZE;
}

// The service waits on one epoll set, whose entries stay put between
// passes (a poll set adds and removes every socket's entry in every wait).
// It holds the wake descriptor, the UDP socket, the listening socket (not
// while accepting pauses) and the connections the RPC layer holds.
int gEpoll = -1;
bool gListening = false;  // the listening socket is in the set
bool gWaitSetStale = false;

void Watch(int fd, int op) {
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.fd = fd;
    (void)::epoll_ctl(gEpoll, op, fd, &e);
}

void CloseWaitSet() {
    if (gEpoll >= 0) ::close(gEpoll);
    gEpoll = -1;
    gListening = false;
}

// Made anew after a pass in which a connection went. The RPC layer closes a
// connection's descriptor itself: a child process that still holds the
// socket would keep its entry in the old set, under a number that a new
// connection may take. Until a new set can be made the old one stays, and
// the next pass tries again.
bool RebuildWaitSet() {
    const int fresh = ::epoll_create1(EPOLL_CLOEXEC);
    gWaitSetStale = fresh < 0;
    if (fresh < 0) return gEpoll >= 0;
    CloseWaitSet();
    gEpoll = fresh;
    for (int fd : {gWakeFd, gUdpFd})
        if (fd >= 0) Watch(fd, EPOLL_CTL_ADD);
    for (const auto& c : gConns) Watch(c.first, EPOLL_CTL_ADD);
    return true;
}

void Listen(bool on) {
    if (on == gListening || gTcpFd < 0) return;
    if (on) Watch(gTcpFd, EPOLL_CTL_ADD);
    else (void)::epoll_ctl(gEpoll, EPOLL_CTL_DEL, gTcpFd, nullptr);
    gListening = on;
}

// A new client, on a connection of the service's own transport, which
// starts now; false when no descriptor (or memory) was left for it.
bool AcceptOne(int64_t now) {
    sockaddr_storage peer{};
    socklen_t len = sizeof peer;
    const int fd = ::accept4(gTcpFd, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
    if (fd < 0) return errno != EMFILE && errno != ENFILE && errno != ENOBUFS && errno != ENOMEM;
    if (!Vxi11Connection::Create(fd, peer, len, Vxi11::kMaxRecord)) return false;
    gConns[fd] = Connection{now, false, true};
    Watch(fd, EPOLL_CTL_ADD);
    return true;
}

// Takes a stop's wake out of the ready set; true when it came.
bool TakeWake(std::vector<pollfd>& ready) {
    const auto it = std::find_if(ready.begin(), ready.end(), [](const pollfd& p) { return p.fd == gWakeFd; });
    if (it == ready.end()) return false;
    ready.erase(it);
    uint64_t count;
    (void)!::read(gWakeFd, &count, sizeof count);
    return true;
}

short PollEvents(uint32_t e) {
    return short(((e & EPOLLIN) ? POLLIN : 0) | ((e & EPOLLHUP) ? POLLHUP : 0) | ((e & EPOLLERR) ? POLLERR : 0));
}

// One pass: waits for input (at most pollMs; kUntilInput, no bound), lets
// the RPC layer serve it, then keeps the connections within their cap.
bool ServeOnce(int pollMs) {
    // The buffers of every pass of the service thread.
    static std::vector<epoll_event>& events = *new std::vector<epoll_event>(size_t(Vxi11::kMaxConnections) + 4);
    static std::vector<pollfd>& ready = *new std::vector<pollfd>;
    if ((gEpoll < 0 || gWaitSetStale) && !RebuildWaitSet()) return false;
    const bool pausing = SteadyUs() < gAcceptAgainUs;
    Listen(!pausing);
    // While accepting pauses, the wait ends with the pause (kUntilInput has no bound).
    constexpr int kAcceptPauseMs = int(kAcceptPauseUs / 1000);
    const bool pauseFirst = pausing && (pollMs == kUntilInput || pollMs > kAcceptPauseMs);
    const int waitMs = pauseFirst ? kAcceptPauseMs : pollMs;
    const int got = ::epoll_wait(gEpoll, events.data(), int(events.size()), waitMs);
    if (got < 0) return errno == EINTR;
    ready.clear();
    for (int i = 0; i < got; ++i) {
        const epoll_event& e = events[size_t(i)];
        ready.push_back(pollfd{e.data.fd, POLLIN, PollEvents(e.events)});
    }
    TakeWake(ready);
    const int64_t now = SteadyUs();
    for (auto it = ready.begin(); it != ready.end();) {
        const auto c = gConns.find(it->fd);
        if (c != gConns.end()) c->second.lastUs = now;
        if (it->fd != gTcpFd) {
            ++it;
            continue;
        }
        // New clients are the service's to accept, not the RPC layer's.
        it = ready.erase(it);
        if (!DescriptorFree() || !AcceptOne(now)) {
            // Out of descriptors: make room, and wait a moment before the next accept.
            ShutOldestIdle();
            gAcceptAgainUs = now + kAcceptPauseUs;
        }
    }
    if (!ready.empty()) svc_getreq_poll(ready.data(), int(ready.size()));
    if (DropGoneConnections()) RebuildWaitSet();
    CapConnections();
    return true;
}

// A stop's end: the connections are shut down and let go by the RPC layer,
// their links go, the programs leave the portmapper and the service's ports
// close, as if it had never started.
constexpr int kWithdrawPasses = 20;
constexpr int kWithdrawPollMs = 50;

void Withdraw() {
    // No new connection meanwhile.
    gAcceptAgainUs = INT64_MAX;
    for (const auto& c : gConns) ::shutdown(c.first, SHUT_RDWR);
    for (int i = 0; i < kWithdrawPasses && !gConns.empty(); ++i) ServeOnce(kWithdrawPollMs);
    gAcceptAgainUs = 0;
    for (auto it = gLinks.begin(); it != gLinks.end();) {
        if (it->second.fd >= 0) {
            Close(it->first);
            it = gLinks.erase(it);
        } else {
            ++it;
        }
    }
    Unregister();
    SetPlace("");
    for (SVCXPRT** xprt : {&gUdp, &gTcp}) {
        if (*xprt) svc_destroy(*xprt);
        *xprt = nullptr;
    }
    gUdpFd = gTcpFd = -1;
    gConns.clear();
    CloseWaitSet();
}

long NewLinkId() {
    while (gLinks.count(gNextLink)) gNextLink = gNextLink >= Vxi11::kLastLink ? Vxi11::kLink : gNextLink + 1;
    const long id = gNextLink;
    gNextLink = gNextLink >= Vxi11::kLastLink ? Vxi11::kLink : gNextLink + 1;
    return id;
}

Link* FindLink(long lid) {
    const auto it = gLinks.find(lid);
    if (it == gLinks.end()) return nullptr;
    it->second.lastUse = ++gLinkCalls;
    return &it->second;
}

// A link made by a datagram has no connection whose end would free it: with
// the table full, the one idle longest makes room. False when there is none.
bool FreeIdlestDatagramLink() {
    if (gUdpFd < 0) return false;
    auto idlest = gLinks.end();
    for (auto it = gLinks.begin(); it != gLinks.end(); ++it)
        if (it->second.fd == gUdpFd && (idlest == gLinks.end() || it->second.lastUse < idlest->second.lastUse))
            idlest = it;
    if (idlest == gLinks.end()) return false;
    Close(idlest->first);
    gLinks.erase(idlest);
    return true;
}

}  // namespace

int vxi11_init() {
    static const bool atExit = [] { return std::atexit(Unregister) == 0; }();
    (void)atExit;
    if (Init()) return 0;
    SetPlace("no VXI-11 (its service did not start: see the log)");
    return -1;
}

int vxi11_srv_run() {
    while (!gStopping.load())
        if (!ServeOnce(gWakeFd >= 0 ? kUntilInput : kPollMs)) return -1;
    return 0;
}

void* vxi11_srv_run_thread(void*) {
    const int r = vxi11_init();
    if (r < 0) SCPI_LOG_USB("usb-ERRO", "vxi11 server init error,retValue=%d", r);
    else SCPI_LOG_USB("usb-WARN", "vxi11_init ok!");
    // What registered still serves.
    if (vxi11_srv_run() < 0) SCPI_LOG_USB("usb-ERRO", "vxi11_srv_run end! erorr");
    Withdraw();
    return nullptr;
}

std::string Vxi11::Whereabouts() {
    std::lock_guard<std::mutex> guard(gPlaceLock);
    return gPlace;
}

int Vxi11::ServiceSocket(int type, int protocol, unsigned short port) {
    if (port == 0) return RPC_ANYSOCK;
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, protocol);
    if (fd < 0) return kNoSocket;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        (type == SOCK_STREAM && ::listen(fd, SOMAXCONN) != 0)) {
        ::close(fd);
        return kNoSocket;
    }
    return fd;
}

namespace {

constexpr int kServiceStopBoundMs = 2000;

// The service thread, and whether it has ended; never destroyed, as a thread
// left behind may still run at exit.
std::mutex gServiceLock;
std::condition_variable& gServiceEnded = *new std::condition_variable;
std::thread& gService = *new std::thread;
bool gEnded = true;

}  // namespace

void vxi11_start() {
    std::unique_lock<std::mutex> lock(gServiceLock);
    if (gService.joinable()) {
        if (!gEnded) return;  // still serving, or a stop that did not end
        gService.join();
    }
    if (gWakeFd < 0) gWakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    gStopping = false;
    gEnded = false;
    gService = std::thread([] {
        vxi11_srv_run_thread(nullptr);
        std::lock_guard<std::mutex> guard(gServiceLock);
        gEnded = true;
        gServiceEnded.notify_all();
    });
}

void vxi11_stop() {
    std::unique_lock<std::mutex> lock(gServiceLock);
    if (!gService.joinable()) return;
    gStopping = true;
    const uint64_t one = 1;
    (void)!::write(gWakeFd, &one, sizeof one);
    // The service ends within one pass: its reads stop waiting once no worker runs.
    if (!gServiceEnded.wait_for(lock, std::chrono::milliseconds(kServiceStopBoundMs), [] { return gEnded; })) {
        SCPI_LOG("vxi-ERRO", "the service did not stop within %d ms\r\n", kServiceStopBoundMs);
        return;
    }
    gService.join();
}

extern "C" {

Create_LinkResp* create_link_1_svc(Create_LinkParms* argp, struct svc_req* rqstp) {
    static Create_LinkResp result;
    const bool ours = argp->device && std::strcmp(argp->device, Vxi11::kDevice) == 0;
    const bool room = ours && (gLinks.size() < size_t(Vxi11::kMaxLinks) || FreeIdlestDatagramLink());
    result.error = !ours ? Vxi11::kErrNotAccessible : room ? Vxi11::kErrNone : Vxi11::kErrOutOfResources;
    result.lid = 0;
    if (room) {
        result.lid = NewLinkId();
        Link& link = gLinks[result.lid];
        link.fd = rqstp && rqstp->rq_xprt ? rqstp->rq_xprt->xp_fd : -1;
        link.lastUse = ++gLinkCalls;
    }
    result.abortPort = Vxi11::kAbortPort;
    result.maxRecvSize = Vxi11::kMaxRecvSize;
    return &result;
}

Device_WriteResp* device_write_1_svc(Device_WriteParms* argp, struct svc_req*) {
    static Device_WriteResp result;
    result = Device_WriteResp{};
    Link* link = FindLink(argp->lid);
    if (!link) {
        result.error = Vxi11::kErrInvalidLink;
        return &result;
    }
    Vxi11WriteJoiner& joiner = link->joiner;
    if (!scpi_msg_worker_running()) {
        joiner.Clear();
        result.error = Vxi11::kErrNotAccessible;
        return &result;
    }
    const bool end = (argp->flags & Vxi11::kFlagEnd) != 0;
    int posted = 0;
    switch (joiner.Add(argp->data.data_val, argp->data.data_len, end)) {
    case Vxi11WriteJoiner::Result::Held:
        break;
    case Vxi11WriteJoiner::Result::Message: {
        const int len = int(joiner.size());
        posted = scpi_msg_cmd_post(joiner.Take(), len, argp->lid);
        break;
    }
    case Vxi11WriteJoiner::Result::Oversize:
        posted = scpi_msg_cmd_oversize(argp->lid);
        joiner.Clear();
        break;
    }
    result.error = posted < 0 ? Vxi11::kErrNotAccessible : Vxi11::kErrNone;
    result.size = argp->data.data_len;
    return &result;
}

Device_ReadResp* device_read_1_svc(Device_ReadParms* argp, struct svc_req*) {
    static Device_ReadResp result;
    result = Device_ReadResp{};
    if (!FindLink(argp->lid)) {
        result.error = Vxi11::kErrInvalidLink;
        return &result;
    }
    if (!scpi_msg_wait_done(argp->lid, int64_t(argp->io_timeout) * 1000)) {
        result.error = Vxi11::kErrIoTimeout;
        return &result;
    }
    const char* unread = scpi_msg_tx_read_start(argp->lid);
    const unsigned avail = scpi_msg_tx_held_len();
    const unsigned n = unsigned(std::min<unsigned long>(argp->requestSize, avail));
    if (gReadData.size() < n) gReadData.resize(n);
    if (n > 0) std::memcpy(gReadData.data(), unread, n);
    scpi_msg_tx_read_end(int(n));
    result.error = Vxi11::kErrNone;
    // END only with the last byte of the reply.
    result.reason = n == avail ? Vxi11::kReasonEnd : Vxi11::kReasonRequestCount;
    result.data.data_val = gReadData.data();
    result.data.data_len = n;
    return &result;
}

Device_Error* device_clear_1_svc(Device_GenericParms* argp, struct svc_req*) {
    static Device_Error result;
    result.error = FindLink(argp->lid) ? Vxi11::kErrNone : Vxi11::kErrInvalidLink;
    if (result.error == Vxi11::kErrNone) scpi_msg_reply_drop(argp->lid);
    return &result;
}

Device_Error* destroy_link_1_svc(Device_Link* argp, struct svc_req*) {
    static Device_Error result;
    result.error = gLinks.erase(*argp) ? Vxi11::kErrNone : Vxi11::kErrInvalidLink;
    if (result.error == Vxi11::kErrNone) Close(*argp);
    return &result;
}

// The procedures that do nothing answer a record of zeros.
#define VXI11_NOTHING(Result, name, Arg)                 \
    Result* name(Arg*, struct svc_req*) {                \
        static Result result;                            \
        std::memset(&result, 0, sizeof result);          \
        return &result;                                  \
    }
VXI11_NOTHING(Device_ReadStbResp, device_readstb_1_svc, Device_GenericParms)
VXI11_NOTHING(Device_Error, device_trigger_1_svc, Device_GenericParms)
VXI11_NOTHING(Device_Error, device_remote_1_svc, Device_GenericParms)
VXI11_NOTHING(Device_Error, device_local_1_svc, Device_GenericParms)
VXI11_NOTHING(Device_Error, device_lock_1_svc, Device_LockParms)
VXI11_NOTHING(Device_Error, device_unlock_1_svc, Device_Link)
VXI11_NOTHING(Device_Error, device_enable_srq_1_svc, Device_EnableSrqParms)
VXI11_NOTHING(Device_DocmdResp, device_docmd_1_svc, Device_DocmdParms)
VXI11_NOTHING(Device_Error, create_intr_chan_1_svc, Device_RemoteFunc)
VXI11_NOTHING(Device_Error, destroy_intr_chan_1_svc, void)
VXI11_NOTHING(Device_Error, device_abort_1_svc, Device_Link)
#undef VXI11_NOTHING

void* device_intr_srq_1_svc(Device_SrqParms*, struct svc_req*) {
    static char result;
    return &result;
}

}  // extern "C"
