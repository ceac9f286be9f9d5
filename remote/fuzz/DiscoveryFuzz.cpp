// Discovery requests on any bytes. When the first byte is odd the check word
// is set right, so the checks behind it are reached too; the rest is the
// datagram, which must hold a whole request.
#include "core/record/CRC.h"
#include "core/state/CSysParam.h"
#include "remote/pclink/CNetServer.h"
#include "remote/tests/FakeCommHost.h"
#include "testsupport/TempRoot.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct Fixture {
    Fixture() {
        static int argc = 1;
        static char name[] = "DiscoveryFuzz";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QCoreApplication>(argc, argv);
        root = std::make_unique<TempRoot>();
        setenv("WAVEGEN_NETIF", "lo", 1);
        host.sysInfo = QStringList{QString(200, 'M'), "", "", "", QString(300, 'T')};
        CSysParam::SetSN("SN-1");
        server = std::make_unique<CNetServer>(&host, 0);
    }
    std::unique_ptr<QCoreApplication> app;
    std::unique_ptr<TempRoot> root;
    FakeCommHost host;
    std::unique_ptr<CNetServer> server;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fixture f;
    if (size < 1) return 0;
    COMM_UDP request{};
    const QByteArray datagram(reinterpret_cast<const char*>(data + 1), int(size - 1));
    if (!CNetServer::ReadRequest(datagram, request)) {
        if (size - 1 >= sizeof request) std::abort();
        return 0;
    }
    if (data[0] & 1)
        request.ecc = CRC::CRC16(reinterpret_cast<const unsigned char*>(&request) + 4, sizeof request - 4);
    COMM_UDP_ANS answer{};
    answer.magic = kUdpAnswerMagic;
    if (f.server->CommUDPAsk(request, answer) && answer.cmd == 1) {
        // The text ends inside its field, and the check word covers it.
        if (!std::memchr(answer.text, 0, sizeof answer.text)) std::abort();
        if (answer.ecc != CRC::CRC16(reinterpret_cast<const unsigned char*>(&answer) + 6, sizeof answer - 6)) std::abort();
    }
    return 0;
}
