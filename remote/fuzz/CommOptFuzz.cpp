// The PC-link engine on any bytes. The first byte picks the link (bit 0: USB
// with 512-byte chunks, else the LAN with the chunks its stream cutter makes)
// and whether the panel can be taken (bit 1); the rest is what the PC sends.
#include "core/state/CSysParam.h"
#include "remote/pclink/CComm.h"
#include "remote/tests/FakeCommHost.h"
#include "testsupport/SimBoard.h"

#include <QCoreApplication>
#include <QImage>

#include <cstdint>
#include <memory>

namespace {

struct Fixture {
    Fixture() {
        static int argc = 1;
        static char name[] = "CommOptFuzz";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QCoreApplication>(argc, argv);
        board = std::make_unique<SimBoard>();
        SysParam.Init();
        host.screen = QImage(16, 8, QImage::Format_RGB32);
        host.screen.fill(Qt::gray);
    }
    std::unique_ptr<QCoreApplication> app;
    std::unique_ptr<SimBoard> board;
    FakeCommHost host;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fixture f;
    if (size < 1) return 0;
    const bool usb = data[0] & 1;
    f.host.canLock = !(data[0] & 2);
    CComm comm(&f.host, usb ? COMM_USB : COMM_LAN, usb ? kUsbFrame : kLanFrame);
    comm.Bind([](const unsigned char*, int n) { return n; });
    QByteArray rest(reinterpret_cast<const char*>(data + 1), int(size - 1));
    while (!rest.isEmpty()) {
        int n = usb ? kUsbFrame : comm.NextChunkSize(rest);
        if (n <= 0) n = rest.size();  // the last, incomplete frame
        QByteArray chunk = rest.left(n);
        rest.remove(0, chunk.size());
        comm.CommOpt(chunk);
    }
    f.host.Clear();
    return 0;
}
