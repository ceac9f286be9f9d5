/*
 * Plays one controller over Sun RPC. The constructor opens the client handle, CreateLink stores
 * the link id the service hands out, and writes, reads, clear and destroy send that id, so
 * CreateLink has to come first. Every request goes through Call, which blocks until an answer or
 * the timeout. Results keep two kinds of failure apart: -1 for an RPC that did not complete,
 * otherwise the service's own error code, with 0 for success.
 */
#pragma once
// A VXI-11 client over TCP (or UDP datagrams) on loopback, straight to the
// service's port (no portmapper): create_link, device_write, device_read,
// device_clear and destroy_link as a VISA library sends them.
#include "vxi11/vxi11.h"

#include <rpc/rpc.h>

#include <cstdint>
#include <cstring>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>

class Vxi11Peer {
public:
    enum class Over { kTcp, kUdp };
    explicit Vxi11Peer(uint16_t port, int timeoutMs = 5000, Over over = Over::kTcp) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Lets the RPC library open a socket of its own, which clnt_destroy then closes.
        int sock = RPC_ANYSOCK;
        // The microseconds must stay below one million, hence the split: 1500 ms becomes 1 s and
        // 500000 us.
        timeout_ = timeval{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
        // A datagram lost on loopback is sent again after this long.
        const timeval retry{0, 200 * 1000};
        clnt_ = over == Over::kTcp ? clnttcp_create(&a, DEVICE_CORE, DEVICE_CORE_VERSION, &sock, 0, 0)
                                   : clntudp_create(&a, DEVICE_CORE, DEVICE_CORE_VERSION, retry, &sock);
        // Once set here, this timeout overrides the one passed to clnt_call; both come from
        // timeout_, so they agree.
        if (clnt_) clnt_control(clnt_, CLSET_TIMEOUT, reinterpret_cast<char*>(&timeout_));
    }
    // Closes the client without sending destroy_link; a test that wants the link ended in an
    // orderly way calls DestroyLink first.
    ~Vxi11Peer() {
        if (clnt_) clnt_destroy(clnt_);
    }
    Vxi11Peer(const Vxi11Peer&) = delete;
    Vxi11Peer& operator=(const Vxi11Peer&) = delete;

    // Over TCP this means the connection was made. Creating a UDP client sends nothing, so there
    // only a first call shows whether a service answers.
    bool ok() const { return clnt_ != nullptr; }
    long lid() const { return lid_; }

    // The device error, or -1 when the call itself failed.
    long CreateLink(const char* device = "inst0") {
        Create_LinkParms p{};
        // The generated struct wants a mutable pointer, but encoding only reads the string.
        p.device = const_cast<char*>(device);
        Create_LinkResp r{};
        if (!Call(10, reinterpret_cast<xdrproc_t>(xdr_Create_LinkParms), &p,
                  reinterpret_cast<xdrproc_t>(xdr_Create_LinkResp), &r))
            return -1;
        lid_ = r.lid;
        return r.error;
    }
    long Write(const std::string& data, bool end = true) { return Write(data.data(), data.size(), end); }
    long Write(const char* data, size_t size, bool end) {
        Device_WriteParms p{};
        p.lid = lid_;
        p.io_timeout = 5000;
        // The flag marks the end of a message; without it the service can expect the rest in a
        // later write.
        p.flags = end ? 8 : 0;
        p.data.data_len = u_int(size);
        p.data.data_val = const_cast<char*>(data);
        Device_WriteResp r{};
        if (!Call(11, reinterpret_cast<xdrproc_t>(xdr_Device_WriteParms), &p,
                  reinterpret_cast<xdrproc_t>(xdr_Device_WriteResp), &r))
            return -1;
        return r.error;
    }
    struct Read {
        // Stays -1 when the RPC fails, since ReadReply then returns the struct untouched.
        long error = -1;
        long reason = 0;
        std::string data;
    };
    Read ReadReply(unsigned long size = 65536, unsigned long ioTimeoutMs = 3000) {
        Device_ReadParms p{};
        p.lid = lid_;
        p.requestSize = size;
        // This is how long the service may wait for data, separate from the client's own timeout.
        // The default of 3000 ms lies below the client's 5000 ms, so a service that has nothing to
        // send can report its timeout before the call is given up.
        p.io_timeout = ioTimeoutMs;
        Device_ReadResp r{};
        Read out;
        if (!Call(12, reinterpret_cast<xdrproc_t>(xdr_Device_ReadParms), &p,
                  reinterpret_cast<xdrproc_t>(xdr_Device_ReadResp), &r))
            return out;
        out.error = r.error;
        out.reason = r.reason;
        // The explicit length keeps zero bytes inside binary replies, and the empty string stands
        // in for a null pointer.
        out.data.assign(r.data.data_val ? r.data.data_val : "", r.data.data_len);
        // Decoding allocated the data buffer because r started with a null pointer; it is released
        // after the copy.
        clnt_freeres(clnt_, reinterpret_cast<xdrproc_t>(xdr_Device_ReadResp), reinterpret_cast<char*>(&r));
        return out;
    }
    // Write and read; the reply, or "<error N>" when either failed.
    std::string Query(const std::string& message) {
        // A failed write skips the read. Only one read is made and its reason is not looked at, so
        // a reply beyond 65536 bytes comes back in part.
        const long w = Write(message);
        if (w != 0) return "<write error " + std::to_string(w) + ">";
        const Read r = ReadReply();
        if (r.error != 0) return "<read error " + std::to_string(r.error) + ">";
        return r.data;
    }
    long Clear() { return Generic(15); }
    // lid_ keeps its value afterwards, so later calls still send the old id.
    long DestroyLink() {
        Device_Link l = lid_;
        Device_Error r{};
        if (!Call(23, reinterpret_cast<xdrproc_t>(xdr_Device_Link), &l, reinterpret_cast<xdrproc_t>(xdr_Device_Error),
                  &r))
            return -1;
        return r.error;
    }

private:
    bool Call(u_long proc, xdrproc_t in, void* args, xdrproc_t out, void* result) {
        // A null client short-circuits to false, so after a failed connection the public calls
        // report -1 instead of crashing.
        return clnt_ && clnt_call(clnt_, proc, in, reinterpret_cast<char*>(args), out,
                                  reinterpret_cast<char*>(result), timeout_) == RPC_SUCCESS;
    }
    // Serves procedures that take just the generic parameters and return just an error.
    long Generic(u_long proc) {
        Device_GenericParms p{};
        p.lid = lid_;
        p.io_timeout = 5000;
        Device_Error r{};
        if (!Call(proc, reinterpret_cast<xdrproc_t>(xdr_Device_GenericParms), &p,
                  reinterpret_cast<xdrproc_t>(xdr_Device_Error), &r))
            return -1;
        return r.error;
    }

    CLIENT* clnt_ = nullptr;
    timeval timeout_{5, 0};
    long lid_ = 0;
};
