#pragma once
#include "remote/scpi/vxi11/Vxi11RecordReader.h"

#include <rpc/rpc.h>
#include <rpc/svc_mt.h>

#include <cstddef>
#include <vector>

#include <sys/socket.h>

// One client's TCP connection as a transport of the RPC layer: the layer
// dispatches its calls and encodes their replies as on its own transports.
// The connection reads what has come with one read and never blocks, takes
// the records out of it and sends each reply with one write. A record past
// the limit, a call that does not decode, the end of the stream, an error,
// or a reply that the client leaves unread for kReplyStallMs ends it.
class Vxi11Connection {
public:
    static constexpr int kReplyStallMs = 2000;

    // Registers a transport for the accepted socket fd, which it makes
    // non-blocking; the RPC layer destroys it (closing fd) when it ends.
    // Null, with fd closed, when it cannot be made.
    static SVCXPRT* Create(int fd, const sockaddr_storage& peer, socklen_t peerLen, size_t maxRecord);

private:
    Vxi11Connection(int fd, size_t maxRecord);
    ~Vxi11Connection();

    static Vxi11Connection& Of(SVCXPRT* xprt);
    static bool_t Recv(SVCXPRT* xprt, rpc_msg* msg);
    static xprt_stat Stat(SVCXPRT* xprt);
    static bool_t GetArgs(SVCXPRT* xprt, xdrproc_t proc, void* args);
    static bool_t Reply(SVCXPRT* xprt, rpc_msg* msg);
    static bool_t FreeArgs(SVCXPRT* xprt, xdrproc_t proc, void* args);
    static void Destroy(SVCXPRT* xprt);
    static bool_t Control(SVCXPRT* xprt, const u_int request, void* info);

    // One read of what has come; false when the stream has ended.
    bool Fill();
    // The reply record into out_; its length, 0 when it cannot be encoded.
    size_t Encode(SVCXPRT* xprt, rpc_msg* msg);
    bool Send(const char* data, size_t size);

    int fd_;
    size_t maxRecord_;
    Vxi11RecordReader reader_;
    XDR in_{};  // the call being served
    u_int32_t xid_ = 0;
    bool died_ = false;
    std::vector<char> out_;
    // What the RPC layer keeps beside each transport: the transport, the
    // request's authentication (svc_mt.h), the reply's verifier and the
    // client's address.
    SVCXPRT xprt_{};
    SVCXPRT_EXT ext_{};
    char verf_[MAX_AUTH_BYTES] = {};
    sockaddr_storage peer_{};
};
