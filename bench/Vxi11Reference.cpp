// The benchmark's yardstick: the smallest VXI-11 server rpcgen makes of the
// instrument's own vxi11.x. One core program on TCP, the RPC library's own
// service loop, a fixed reply to every read, every write taken and dropped.
// Nothing of the instrument is linked in; its record cap is read from its header.
//
//   wavegen_vxi11_reference PORT REPLY [hop]
//
// Listens on 127.0.0.1:PORT (no portmapper) and prints "ready" once it does.
// With "hop" it takes the instrument's road as the RPC library's own
// connections and service loop make it: records read without blocking (the
// mark, then the record), each write copied and posted on a System V queue
// to a worker thread that looks for a device node by its path before each
// receive, and each read waiting for that worker.
#include "remote/scpi/vxi11/Vxi11Server.h"
#include "vxi11/vxi11.h"

#include <rpc/rpc.h>
#include <rpc/rpc_com.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/msg.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

std::string gReply;

// The hop: a queue, a worker and the count of posted writes not yet done.
struct Hop {
    bool on = false;
    int queue = -1;
    std::mutex lock;
    std::condition_variable done;
    int busy = 0;
};
Hop& gHop = *new Hop;
struct HopMessage {
    long type;
    char* data;
};
constexpr const char* kNode = "/dev/null";

void HopWorker() {
    while (::access(kNode, F_OK) == 0) {
        HopMessage m{};
        if (::msgrcv(gHop.queue, &m, sizeof m.data, 0, 0) < 0) continue;
        std::free(m.data);
        {
            std::lock_guard<std::mutex> guard(gHop.lock);
            --gHop.busy;
        }
        gHop.done.notify_all();
    }
}

void HopPost(const char* data, u_int len) {
    // A queue message's type is its length, and never 0.
    const size_t size = len ? len : 1;
    char* copy = static_cast<char*>(std::malloc(size));
    std::memcpy(copy, data, len);
    {
        std::lock_guard<std::mutex> guard(gHop.lock);
        ++gHop.busy;
    }
    HopMessage m{long(size), copy};
    if (::msgsnd(gHop.queue, &m, sizeof m.data, IPC_NOWAIT) == 0) return;
    std::free(copy);
    std::lock_guard<std::mutex> guard(gHop.lock);
    --gHop.busy;
}

void HopWait() {
    std::unique_lock<std::mutex> lock(gHop.lock);
    gHop.done.wait(lock, [] { return gHop.busy == 0; });
}

bool StartHop() {
    gHop.queue = ::msgget(IPC_PRIVATE, 0600);
    if (gHop.queue < 0) return false;
    std::atexit([] { ::msgctl(gHop.queue, IPC_RMID, nullptr); });
    // The instrument's record cap: records are then read without blocking.
    int maxRecord = Vxi11::kMaxRecord;
    rpc_control(RPC_SVC_CONNMAXREC_SET, &maxRecord);
    std::thread(HopWorker).detach();
    gHop.on = true;
    return true;
}

int Listen(unsigned short port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

extern "C" {

void device_core_1(struct svc_req* rqstp, SVCXPRT* transp);

Create_LinkResp* create_link_1_svc(Create_LinkParms*, struct svc_req*) {
    static Create_LinkResp r;
    r.error = 0;
    r.lid = 5000;
    r.abortPort = 666;
    r.maxRecvSize = 1024;
    return &r;
}

Device_WriteResp* device_write_1_svc(Device_WriteParms* p, struct svc_req*) {
    static Device_WriteResp r;
    r.error = 0;
    if (gHop.on) HopPost(p->data.data_val, p->data.data_len);
    r.size = p->data.data_len;
    return &r;
}

Device_ReadResp* device_read_1_svc(Device_ReadParms* p, struct svc_req*) {
    static Device_ReadResp r;
    if (gHop.on) HopWait();
    r.error = 0;
    r.reason = 4;
    r.data.data_val = const_cast<char*>(gReply.data());
    r.data.data_len = u_int(std::min<size_t>(gReply.size(), p->requestSize));
    return &r;
}

// Everything else answers a record of zeros.
#define REFERENCE_ZERO(Result, name, Arg)        \
    Result* name(Arg*, struct svc_req*) {        \
        static Result r;                         \
        std::memset(&r, 0, sizeof r);            \
        return &r;                               \
    }
REFERENCE_ZERO(Device_ReadStbResp, device_readstb_1_svc, Device_GenericParms)
REFERENCE_ZERO(Device_Error, device_trigger_1_svc, Device_GenericParms)
REFERENCE_ZERO(Device_Error, device_clear_1_svc, Device_GenericParms)
REFERENCE_ZERO(Device_Error, device_remote_1_svc, Device_GenericParms)
REFERENCE_ZERO(Device_Error, device_local_1_svc, Device_GenericParms)
REFERENCE_ZERO(Device_Error, device_lock_1_svc, Device_LockParms)
REFERENCE_ZERO(Device_Error, device_unlock_1_svc, Device_Link)
REFERENCE_ZERO(Device_Error, device_enable_srq_1_svc, Device_EnableSrqParms)
REFERENCE_ZERO(Device_DocmdResp, device_docmd_1_svc, Device_DocmdParms)
REFERENCE_ZERO(Device_Error, destroy_link_1_svc, Device_Link)
REFERENCE_ZERO(Device_Error, create_intr_chan_1_svc, Device_RemoteFunc)
REFERENCE_ZERO(Device_Error, destroy_intr_chan_1_svc, void)
REFERENCE_ZERO(Device_Error, device_abort_1_svc, Device_Link)
#undef REFERENCE_ZERO

void* device_intr_srq_1_svc(Device_SrqParms*, struct svc_req*) {
    static char r;
    return &r;
}

}  // extern "C"

int main(int argc, char** argv) {
    const bool hop = argc == 4 && std::strcmp(argv[3], "hop") == 0;
    if (argc != 3 && !hop) {
        std::fprintf(stderr, "usage: %s PORT REPLY [hop]\n", argv[0]);
        return 2;
    }
    gReply = argv[2];
    if (hop && !StartHop()) {
        std::fprintf(stderr, "no queue for the hop\n");
        return 1;
    }
    const int fd = Listen(static_cast<unsigned short>(std::atoi(argv[1])));
    SVCXPRT* tcp = fd < 0 ? nullptr : svctcp_create(fd, 0, 0);
    if (!tcp || !svc_register(tcp, DEVICE_CORE, DEVICE_CORE_VERSION, device_core_1, 0)) {
        std::fprintf(stderr, "cannot serve port %s\n", argv[1]);
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    svc_run();
    return 1;
}
