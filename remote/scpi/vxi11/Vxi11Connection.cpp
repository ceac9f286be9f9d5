/*
 * Presents a connected socket to the RPC library as a transport, through tables of callbacks. The
 * dispatcher calls Recv, which takes one record from reader_ and decodes its header with in_;
 * GetArgs goes on decoding from the same in_, and Reply encodes into out_ and sends. Stat tells
 * the dispatcher whether to call again, wait or destroy the transport. Once died_ is set, Recv and
 * Reply refuse and Stat reports XPRT_DIED, which leads to Destroy.
 */
#include "remote/scpi/vxi11/Vxi11Connection.h"

#include <rpc/svc_auth.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

constexpr size_t kMark = Vxi11RecordReader::kMarkBytes;
constexpr uint32_t kLastFragment = Vxi11RecordReader::kLastFragment;
constexpr size_t kFirstReply = 16 * 1024;
// A large reply's room is not kept past its reply.
constexpr size_t kKeptReply = 4 * kFirstReply;

// The XDR routines under the type the RPC layer calls them by.
template <typename Routine>
xdrproc_t AsXdrProc(Routine* routine) {
    return reinterpret_cast<xdrproc_t>(reinterpret_cast<void (*)()>(routine));
}

}  // namespace

Vxi11Connection::Vxi11Connection(int fd, size_t maxRecord) : fd_(fd), maxRecord_(maxRecord), reader_(maxRecord) {}

Vxi11Connection::~Vxi11Connection() { ::close(fd_); }

Vxi11Connection& Vxi11Connection::Of(SVCXPRT* xprt) { return *static_cast<Vxi11Connection*>(xprt->xp_p1); }

SVCXPRT* Vxi11Connection::Create(int fd, const sockaddr_storage& peer, socklen_t peerLen, size_t maxRecord) {
    // Static, because the transport keeps the addresses of these tables, not copies.
    static const struct __rpc_svcxprt::xp_ops ops = {Recv, Stat, GetArgs, Reply, FreeArgs, Destroy};
    static const struct __rpc_svcxprt::xp_ops2 ops2 = {Control};
    const int flags = ::fcntl(fd, F_GETFL);
    const bool nonBlocking = flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
    Vxi11Connection* c = nonBlocking ? new (std::nothrow) Vxi11Connection(fd, maxRecord) : nullptr;
    if (!c) {
        ::close(fd);
        return nullptr;
    }
    c->peer_ = peer;
    SVCXPRT* x = &c->xprt_;
    x->xp_fd = fd;
    x->xp_ops = &ops;
    x->xp_ops2 = &ops2;
    x->xp_rtaddr.buf = &c->peer_;
    x->xp_rtaddr.len = x->xp_rtaddr.maxlen = peerLen;
    x->xp_addrlen = int(std::min<size_t>(peerLen, sizeof x->xp_raddr));
    std::memcpy(&x->xp_raddr, &peer, size_t(x->xp_addrlen));
    x->xp_verf.oa_base = c->verf_;
    x->xp_p1 = c;
    x->xp_p3 = &c->ext_;
    xprt_register(x);
    return x;
}

bool Vxi11Connection::Fill() {
    size_t room = 0;
    char* at = reader_.Room(&room);
    // The room is never zero, so a read of 0 can only mean that the peer has closed its side.
    const ssize_t n = ::read(fd_, at, room);
    if (n > 0) reader_.Added(size_t(n));
    return n > 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR));
}

bool_t Vxi11Connection::Recv(SVCXPRT* xprt, rpc_msg* msg) {
    Vxi11Connection& c = Of(xprt);
    if (c.died_) return FALSE;
    const char* data = nullptr;
    size_t size = 0;
    // Buffered records come first: the socket is read only when none is complete, and then once.
    // If the record is still partial, FALSE goes back with died_ unset and the connection waits
    // for more input.
    Vxi11RecordReader::Result r = c.reader_.Next(&data, &size);
    if (r == Vxi11RecordReader::Result::NeedMore) {
        if (!c.Fill()) {
            c.died_ = true;
            return FALSE;
        }
        r = c.reader_.Next(&data, &size);
    }
    if (r != Vxi11RecordReader::Result::Record) {
        c.died_ = r == Vxi11RecordReader::Result::TooLong;
        return FALSE;
    }
    // in_ decodes straight from the reader's storage, so the arguments must be taken before a
    // later Recv calls Fill, whose Room may move or free those bytes.
    xdrmem_create(&c.in_, const_cast<char*>(data), u_int(size), XDR_DECODE);
    if (!xdr_callmsg(&c.in_, msg)) {
        c.died_ = true;
        return FALSE;
    }
    c.xid_ = msg->rm_xid;
    return TRUE;
}

xprt_stat Vxi11Connection::Stat(SVCXPRT* xprt) {
    Vxi11Connection& c = Of(xprt);
    if (c.died_) return XPRT_DIED;
    // Bytes already buffered raise no new socket event: a second call that came in the same read
    // would sit unserved unless XPRT_MOREREQS had the dispatcher call Recv again.
    return c.reader_.Ready() ? XPRT_MOREREQS : XPRT_IDLE;
}

bool_t Vxi11Connection::GetArgs(SVCXPRT* xprt, xdrproc_t proc, void* args) {
    return SVCAUTH_UNWRAP(&SVC_XP_AUTH(xprt), &Of(xprt).in_, proc, static_cast<caddr_t>(args));
}

bool_t Vxi11Connection::FreeArgs(SVCXPRT*, xdrproc_t proc, void* args) {
    xdr_free(proc, args);
    return TRUE;
}

size_t Vxi11Connection::Encode(SVCXPRT* xprt, rpc_msg* msg) {
    msg->rm_xid = xid_;
    // The results go through the request's authentication, as the RPC layer's own transports send them.
    const bool results = msg->rm_reply.rp_stat == MSG_ACCEPTED && msg->rm_reply.rp_acpt.ar_stat == SUCCESS;
    const xdrproc_t proc = results ? msg->acpted_rply.ar_results.proc : nullptr;
    const caddr_t where = results ? msg->acpted_rply.ar_results.where : nullptr;
    // With the results swapped for xdr_void, xdr_replymsg writes just the header; SVCAUTH_WRAP
    // then appends the saved results behind it.
    if (results) {
        msg->acpted_rply.ar_results.proc = AsXdrProc(xdr_void);
        msg->acpted_rply.ar_results.where = nullptr;
    }
    if (out_.size() < kFirstReply) out_.resize(kFirstReply);
    for (int attempt = 0; attempt < 2; ++attempt) {
        XDR x;
        xdrmem_create(&x, out_.data() + kMark, u_int(out_.size() - kMark), XDR_ENCODE);
        const bool ok = xdr_replymsg(&x, msg) && (!results || SVCAUTH_WRAP(&SVC_XP_AUTH(xprt), &x, proc, where));
        const size_t len = ok ? xdr_getpos(&x) : 0;
        xdr_destroy(&x);
        if (ok) return len;
        // A reply larger than the room: as much as it needs, the wrapping's verifier included.
        const size_t need = kMark + xdr_sizeof(AsXdrProc(xdr_replymsg), msg) + (results ? xdr_sizeof(proc, where) : 0) +
                            2 * MAX_AUTH_BYTES;
        // No retry when the room was already enough, as size was not the cause, or past twice the
        // record limit: with maxRecord_ at 1000000, a need of 2000001 is refused.
        if (need <= out_.size() || need > 2 * maxRecord_) return 0;
        out_.resize(need);
    }
    return 0;
}

bool Vxi11Connection::Send(const char* data, size_t size) {
    // One deadline covers the whole reply, so partial progress does not extend it; it is checked
    // when the socket is full.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReplyStallMs);
    while (size > 0) {
        const ssize_t n = ::send(fd_, data, size, MSG_NOSIGNAL);
        if (n > 0) {
            data += n;
            size -= size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return false;
        // The client reads its reply slowly: wait for room, not past the bound.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        pollfd p{fd_, POLLOUT, 0};
        if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) == 0) return false;
    }
    return true;
}

bool_t Vxi11Connection::Reply(SVCXPRT* xprt, rpc_msg* msg) {
    Vxi11Connection& c = Of(xprt);
    // An ended connection takes no more replies (the dispatch answers a failed one with an error reply).
    if (c.died_) return FALSE;
    const size_t len = c.Encode(xprt, msg);
    // Nothing was sent, so died_ stays unset and an error reply can still go out.
    if (len == 0) return FALSE;
    const uint32_t mark = htonl(kLastFragment | uint32_t(len));
    std::memcpy(c.out_.data(), &mark, kMark);
    // A reply cut short leaves the client in the middle of a record, so nothing sent later could
    // be framed.
    if (!c.Send(c.out_.data(), kMark + len)) c.died_ = true;
    if (c.out_.size() > kKeptReply) std::vector<char>().swap(c.out_);
    return !c.died_;
}

void Vxi11Connection::Destroy(SVCXPRT* xprt) {
    // Unregistering reads the transport, a member of the object deleted next, so it comes first;
    // the destructor then closes the descriptor.
    xprt_unregister(xprt);
    delete &Of(xprt);
}

bool_t Vxi11Connection::Control(SVCXPRT*, const u_int, void*) { return FALSE; }
