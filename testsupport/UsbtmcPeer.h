#pragma once
// The PC side of USBTMC in tests: a PC on the gadget node of the driver
// stand-in, where one write is one transfer.
#include "remote/scpi/usbtmc/UsbtmcHeader.h"

#include "testsupport/NodeConnect.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>

#include <cstdint>
#include <cstring>
#include <functional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

struct UsbtmcReply {
    usb_tmc_bulk_header header{};
    QByteArray data;   // TransferSize bytes
    QByteArray align;  // the bytes after them
    int size = 0;      // bytes of the transfer
};

class UsbtmcPc {
public:
    explicit UsbtmcPc(const QString& hostPath) {
        fd_ = ConnectNode(hostPath);
        ok_ = fd_ >= 0;
    }
    ~UsbtmcPc() { ::close(fd_); }
    bool ok() const { return ok_; }

    static QByteArray Header(uint8_t msgId, uint32_t size, uint8_t attributes, uint8_t tag, uint8_t inverse) {
        usb_tmc_bulk_header h{};
        h.MsgID = msgId;
        h.bTag = tag;
        h.bTagInverse = inverse;
        h.TransferSize = size;
        h.bmTransferAttributes = attributes;
        return QByteArray(reinterpret_cast<const char*>(&h), sizeof h);
    }
    // One DEV_DEP_MSG_OUT transfer with its alignment bytes.
    void Out(const QByteArray& data, bool eom = true, uint8_t tag = 1, int inverse = -1) {
        QByteArray t = Header(Usbtmc::DEV_DEP_MSG_OUT, uint32_t(data.size()), eom ? Usbtmc::kEom : 0, tag,
                              uint8_t(inverse < 0 ? ~tag : inverse)) + data;
        t.append(QByteArray((4 - t.size() % 4) % 4, '\0'));
        Send(t);
    }
    void In(uint32_t size, uint8_t attributes = 0, uint8_t tag = 2) {
        Send(Header(Usbtmc::REQUEST_DEV_DEP_MSG_IN, size, attributes, tag, uint8_t(~tag)));
    }
    void Send(const QByteArray& b) { ::send(fd_, b.constData(), size_t(b.size()), MSG_NOSIGNAL); }
    // The next transfer, running the GUI thread (and idle) meanwhile; size 0
    // after ms.
    UsbtmcReply Receive(int ms = 15000, const std::function<void()>& idle = {}) {
        UsbtmcReply r;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (idle) idle();
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 5) <= 0) continue;
            QByteArray b(65536, '\0');
            const ssize_t n = ::recv(fd_, b.data(), size_t(b.size()), 0);
            if (n < 12) return r;
            r.size = int(n);
            std::memcpy(&r.header, b.constData(), 12);
            r.data = b.mid(12, int(r.header.TransferSize));
            r.align = b.mid(12 + int(r.header.TransferSize), int(n) - 12 - int(r.header.TransferSize));
            return r;
        }
        return r;
    }

private:
    int fd_ = -1;
    bool ok_ = false;
};

