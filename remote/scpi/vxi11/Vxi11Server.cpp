#include "remote/scpi/vxi11/Vxi11Server.h"

#include "platform/HostResources.h"
#include "remote/scpi/ScpiLog.h"
#include "remote/scpi/vxi11/Vxi11WriteJoiner.h"
#include "remote/scpi/worker/ScpiMessages.h"

#include "vxi11/vxi11.h"

#include <rpc/pmap_clnt.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <netinet/in.h>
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
// records after the procedure returned.
Vxi11WriteJoiner gJoiner;
std::vector<char> gReadData;

// The programs as this process registers them, and whether the host's
// portmapper hears of them (the simulation's tests keep away from it).
struct Registration {
    HostResources::Vxi11 r = HostResources::Current().vxi11;
};
const HostResources::Vxi11& Resources() {
    static const Registration reg;
    return reg.r;
}

void Unregister() {
    const HostResources::Vxi11& r = Resources();
    if (!r.portmapper) return;
    for (unsigned long prog : {r.abort, r.core, r.interrupt}) pmap_unset(prog, r.version);
}

int Socket(int type, int protocol) { return Vxi11::ServiceSocket(type, protocol, Resources().port); }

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
    const int mapped = r.portmapper ? protocol : 0;
    for (const Program& p : kPrograms)
        if (!svc_register(transp, r.*p.prog, r.version, p.dispatch, mapped))
            return Fail(protocol == IPPROTO_UDP ? p.udpError : p.tcpError);
    return true;
}

bool Init() {
    Unregister();
    SVCXPRT* udp = svcudp_create(Socket(SOCK_DGRAM, IPPROTO_UDP));
    if (!udp) return Fail("cannot create udp service.");
    if (!RegisterAll(udp, IPPROTO_UDP)) return false;
    SVCXPRT* tcp = svctcp_create(Socket(SOCK_STREAM, IPPROTO_TCP), 0, 0);
    if (!tcp) return Fail("cannot create tcp service.");
    return RegisterAll(tcp, IPPROTO_TCP);
}

}  // namespace

int vxi11_init() {
    static const bool atExit = [] { return std::atexit(Unregister) == 0; }();
    (void)atExit;
    return Init() ? 0 : -1;
}

int vxi11_srv_run() {
    svc_run();
    return -1;
}

void* vxi11_srv_run_thread(void*) {
    const int r = vxi11_init();
    if (r < 0) SCPI_LOG_USB("usb-ERRO", "vxi11 server init error,retValue=%d", r);
    SCPI_LOG_USB("usb-WARN", "vxi11_init ok!");
    vxi11_srv_run();
    SCPI_LOG_USB("usb-ERRO", "vxi11_srv_run end! erorr");
    return nullptr;
}

int Vxi11::ServiceSocket(int type, int protocol, unsigned short port) {
    if (port == 0) return RPC_ANYSOCK;
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, protocol);
    if (fd < 0) return RPC_ANYSOCK;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        (type == SOCK_STREAM && ::listen(fd, SOMAXCONN) != 0)) {
        ::close(fd);
        return RPC_ANYSOCK;
    }
    return fd;
}

void vxi11_start_once() {
    static std::once_flag once;
    std::call_once(once, [] { std::thread([] { vxi11_srv_run_thread(nullptr); }).detach(); });
}

extern "C" {

Create_LinkResp* create_link_1_svc(Create_LinkParms* argp, struct svc_req*) {
    static Create_LinkResp result;
    const bool ours = argp->device && std::strcmp(argp->device, Vxi11::kDevice) == 0;
    result.error = ours ? Vxi11::kErrNone : Vxi11::kErrNotAccessible;
    result.lid = ours ? Vxi11::kLink : 0;
    result.abortPort = Vxi11::kAbortPort;
    result.maxRecvSize = Vxi11::kMaxRecvSize;
    return &result;
}

Device_WriteResp* device_write_1_svc(Device_WriteParms* argp, struct svc_req*) {
    static Device_WriteResp result;
    result = Device_WriteResp{};
    if (argp->lid != Vxi11::kLink) {
        result.error = Vxi11::kErrInvalidLink;
        return &result;
    }
    if (!scpi_msg_worker_running()) {
        gJoiner.Clear();
        result.error = Vxi11::kErrNotAccessible;
        return &result;
    }
    const bool end = (argp->flags & Vxi11::kFlagEnd) != 0;
    int posted = 0;
    switch (gJoiner.Add(argp->data.data_val, argp->data.data_len, end)) {
    case Vxi11WriteJoiner::Result::Held:
        break;
    case Vxi11WriteJoiner::Result::Message:
        posted = scpi_msg_cmd_write(gJoiner.message().data(), int(gJoiner.message().size()));
        gJoiner.Clear();
        break;
    case Vxi11WriteJoiner::Result::Oversize:
        posted = scpi_msg_cmd_oversize();
        gJoiner.Clear();
        break;
    }
    result.error = posted < 0 ? Vxi11::kErrNotAccessible : Vxi11::kErrNone;
    result.size = argp->data.data_len;
    return &result;
}

Device_ReadResp* device_read_1_svc(Device_ReadParms* argp, struct svc_req*) {
    static Device_ReadResp result;
    result = Device_ReadResp{};
    if (argp->lid != Vxi11::kLink) {
        result.error = Vxi11::kErrInvalidLink;
        return &result;
    }
    if (!scpi_msg_wait_idle(int64_t(argp->io_timeout) * 1000)) {
        result.error = Vxi11::kErrIoTimeout;
        return &result;
    }
    const char* unread = scpi_msg_tx_read_start();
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

Device_Error* device_clear_1_svc(Device_GenericParms*, struct svc_req*) {
    static Device_Error result;
    scpi_msg_reponse_buf_clear();
    result.error = Vxi11::kErrNone;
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
VXI11_NOTHING(Device_Error, destroy_link_1_svc, Device_Link)
VXI11_NOTHING(Device_Error, create_intr_chan_1_svc, Device_RemoteFunc)
VXI11_NOTHING(Device_Error, destroy_intr_chan_1_svc, void)
VXI11_NOTHING(Device_Error, device_abort_1_svc, Device_Link)
#undef VXI11_NOTHING

void* device_intr_srq_1_svc(Device_SrqParms*, struct svc_req*) {
    static char result;
    return &result;
}

}  // extern "C"
