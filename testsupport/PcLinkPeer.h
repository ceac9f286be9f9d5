#pragma once
// The PC side of the PC link in tests: command frames, and a PC on the USB
// device node of the driver stand-in (one transfer per packet).
#include "remote/pclink/CommRecords.h"

#include "testsupport/NodeConnect.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// A command frame, zero-padded to size bytes (64 on the LAN, 512 on USB).
inline QByteArray PcLinkFrame(int cmd, int ch, int addr, const QByteArray& data = {}, int size = 64) {
    COMM_ReadWriteReg r{};
    r.magic = kCommMagic;
    r.cmd = uint16_t(cmd);
    r.ch = uint16_t(ch);
    r.addr = uint16_t(addr);
    std::memcpy(r.data, data.constData(), size_t(std::min<int>(data.size(), kCmdDataBytes)));
    const QByteArray head(reinterpret_cast<const char*>(&r), sizeof r);
    return head + QByteArray(std::max(0, size - int(sizeof r)), '\0');
}

// The state of an answer frame.
inline int16_t PcLinkState(const QByteArray& answer) {
    int16_t s = 0;
    if (answer.size() >= 10) std::memcpy(&s, answer.constData() + 8, 2);
    return s;
}

// A PC connected to the node's host side.
class UsbPc {
public:
    explicit UsbPc(const QString& hostPath) {
        fd_ = ConnectNode(hostPath);
        ok_ = fd_ >= 0;
    }
    ~UsbPc() { ::close(fd_); }
    UsbPc(const UsbPc&) = delete;
    UsbPc& operator=(const UsbPc&) = delete;

    bool ok() const { return ok_; }
    void Send(const QByteArray& b) { ::send(fd_, b.constData(), size_t(b.size()), MSG_NOSIGNAL); }
    // The next transfer, running the GUI thread meanwhile; empty after ms.
    QByteArray Receive(int ms = 3000) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 5) > 0) {
                QByteArray b(65536, '\0');
                const ssize_t n = ::recv(fd_, b.data(), size_t(b.size()), 0);
                return n > 0 ? b.left(int(n)) : QByteArray();
            }
        }
        return {};
    }

private:
    int fd_ = -1;
    bool ok_ = false;
};
