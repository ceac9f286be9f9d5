#pragma once
// A port that nothing holds right now for TCP on loopback and for UDP on
// every address, as the VXI-11 service takes its port; 0 when none was found.
#include <cstdint>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

inline uint16_t FreePort() {
    for (int tries = 0; tries < 20; ++tries) {
        const int t = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        ::bind(t, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::getsockname(t, reinterpret_cast<sockaddr*>(&a), &len);
        const int u = ::socket(AF_INET, SOCK_DGRAM, 0);
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        const bool udpFree = ::bind(u, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(u);
        ::close(t);
        if (udpFree) return ntohs(a.sin_port);
    }
    return 0;
}
