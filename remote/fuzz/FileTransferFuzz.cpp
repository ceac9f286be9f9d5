// Command-13 transfers on any bytes. The input is a list of steps, each a
// kind byte and a 16-bit length, then that many bytes:
//   kind 0: the bytes as one chunk, unchanged;
//   kind 1: a frame whose record is the bytes, with a right check word;
//   kind 2: a data frame for the bytes after its first 116 (the record),
//           with its size and a right check word, then the block itself.
// Bit 7 of the first byte picks USB, else the LAN.
#include "core/state/CSysParam.h"
#include "remote/pclink/CComm.h"
#include "remote/tests/FakeCommHost.h"
#include "testsupport/SimBoard.h"

#include <QApplication>
#include <QDir>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct Fixture {
    Fixture() {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "FileTransferFuzz";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QApplication>(argc, argv);
        board = std::make_unique<SimBoard>();
        QDir().mkpath(board->root.file("/media/mmcblk0p3/UserStorted"));
        QDir().mkpath(board->root.file("/media/sda1"));
        QDir().mkpath(board->root.file("/tmp"));
        CHostWindow::USBdev = "/media/sda1";
        SysParam.Init();
    }
    std::unique_ptr<QApplication> app;
    std::unique_ptr<SimBoard> board;
    FakeCommHost host;
};

QByteArray Frame(const unsigned char* rec, size_t n, bool usb, const QByteArray& block, uint32_t* size) {
    const int frame = usb ? kUsbFrame : kFileFrameLan;
    unsigned char f[kUsbFrame] = {};
    COMM_FileHead head{kCommMagic, CMD_FILE_TRANSFER, 0, 0};
    COMM_FileRecord r{};
    std::memcpy(&r, rec, std::min(n, sizeof r));
    if (size) {
        r.CMDFlags = kFlagData;
        r.size = *size;
    }
    std::memcpy(f + sizeof head, &r, sizeof r);
    head.ecc = CComm::CalcEcc(f + sizeof head, uint32_t(frame - int(sizeof head)), 0);
    if (!block.isEmpty()) {
        QByteArray b = block;
        if (usb) b.append(QByteArray((kUsbFrame - b.size() % kUsbFrame) % kUsbFrame, '\0'));
        head.ecc = CComm::CalcEcc(reinterpret_cast<const unsigned char*>(b.constData()), uint32_t(b.size()), head.ecc);
    }
    std::memcpy(f, &head, sizeof head);
    return QByteArray(reinterpret_cast<const char*>(f), frame);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fixture f;
    if (size < 1) return 0;
    const bool usb = data[0] & 0x80;
    CComm comm(&f.host, usb ? COMM_USB : COMM_LAN, usb ? kUsbFrame : kLanFrame);
    comm.Bind([](const unsigned char*, int n) { return n; });
    auto feed = [&](QByteArray bytes) {
        // As the transports cut it: 512-byte transfers, or the stream cutter.
        while (!bytes.isEmpty()) {
            int n = usb ? kUsbFrame : comm.NextChunkSize(bytes);
            if (n <= 0) n = bytes.size();
            QByteArray chunk = bytes.left(n);
            bytes.remove(0, chunk.size());
            if (usb && chunk.size() < kUsbFrame) chunk.append(QByteArray(kUsbFrame - chunk.size(), '\0'));
            comm.CommOpt(chunk);
        }
    };
    size_t at = 1;
    while (at + 3 <= size) {
        const int kind = data[at] % 3;
        const size_t len = std::min<size_t>(data[at + 1] | data[at + 2] << 8, size - at - 3);
        const unsigned char* p = data + at + 3;
        at += 3 + len;
        if (kind == 0) {
            feed(QByteArray(reinterpret_cast<const char*>(p), int(len)));
        } else if (kind == 1) {
            feed(Frame(p, len, usb, {}, nullptr));
        } else {
            const size_t rec = std::min<size_t>(len, sizeof(COMM_FileRecord));
            const QByteArray block(reinterpret_cast<const char*>(p + rec), int(len - rec));
            uint32_t n = uint32_t(block.size());
            feed(Frame(p, rec, usb, block, &n));
            feed(block);
        }
    }
    f.host.Clear();
    return 0;
}
