/*
 * Asks the portmapper on the loopback address for its table, keeps the entries that match the
 * given programs and version, and probes their ports with a socket of the entry's protocol.
 * OthersServe removes entries only after every probe has found its port free, while WithdrawOwn
 * selects by port number and probes nothing.
 */
#include "remote/scpi/vxi11/Vxi11Portmapper.h"

#include <rpc/pmap_clnt.h>
#include <rpc/pmap_prot.h>
#include <rpc/rpc.h>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

namespace Vxi11Portmapper {
namespace entries {

struct Entry {
    unsigned long prog;
    unsigned long prot;
    uint16_t port;
};

sockaddr_in Loopback(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

bool Ours(const HostResources::Vxi11& r, unsigned long prog, unsigned long vers) {
    return vers == r.version && (prog == r.core || prog == r.abort || prog == r.interrupt);
}

// The portmapper's entries of the programs; none when it does not answer.
std::vector<Entry> Listed(const HostResources::Vxi11& r) {
    std::vector<Entry> out;
    sockaddr_in mapper = Loopback(PMAPPORT);
    pmaplist* head = pmap_getmaps(&mapper);
    for (pmaplist* p = head; p; p = p->pml_next)
        if (Ours(r, p->pml_map.pm_prog, p->pml_map.pm_vers))
            out.push_back(Entry{p->pml_map.pm_prog, p->pml_map.pm_prot, uint16_t(p->pml_map.pm_port)});
    // xdr_pmaplist works on the address of the list pointer, hence &head; the entries were copied
    // out above.
    if (head) xdr_free(reinterpret_cast<xdrproc_t>(xdr_pmaplist), reinterpret_cast<char*>(&head));
    return out;
}

// Something holds the port: a TCP listener takes a connection (a connect
// that does not end in time counts too), a UDP port cannot be bound.
bool Held(const Entry& e) {
    const bool tcp = e.prot == IPPROTO_TCP;
    const int fd = ::socket(AF_INET, (tcp ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC, 0);
    // Without a socket nothing can be proved, so the entry counts as live and is left alone.
    if (fd < 0) return true;
    sockaddr_in a = Loopback(e.port);
    bool held;
    if (tcp) {
        timeval bound{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
        // Only a refusal proves that nobody listens; a connect that runs into the one-second bound
        // fails with another errno and so counts as held.
        held = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 || errno != ECONNREFUSED;
    } else {
        // The wildcard address collides with a holder on whichever local address it bound, not
        // just loopback.
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        held = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno == EADDRINUSE;
    }
    ::close(fd);
    return held;
}

void Unset(const Entry& e, unsigned long vers) {
    netconfig* nc = getnetconfigent(e.prot == IPPROTO_TCP ? "tcp" : "udp");
    if (!nc) return;
    rpcb_unset(e.prog, vers, nc);
    freenetconfigent(nc);
}

}  // namespace entries

bool OthersServe(const HostResources::Vxi11& programs) {
    const std::vector<entries::Entry> listed = entries::Listed(programs);
    // Two passes on purpose: if the third entry is live, the two stale ones before it must still
    // be standing on return.
    for (const entries::Entry& e : listed)
        if (entries::Held(e)) return true;
    for (const entries::Entry& e : listed) entries::Unset(e, programs.version);
    return false;
}

void WithdrawOwn(const HostResources::Vxi11& programs, uint16_t udpPort, uint16_t tcpPort) {
    for (const entries::Entry& e : entries::Listed(programs))
        if (e.port == (e.prot == IPPROTO_TCP ? tcpPort : udpPort)) entries::Unset(e, programs.version);
}

}  // namespace Vxi11Portmapper
