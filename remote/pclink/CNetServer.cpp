#include "remote/pclink/CNetServer.h"

#include "core/record/HardwareBandwidth.h"
#include "core/record/CRC.h"
#include "functions/RemoteFace.h"
#include "platform/seams/NetIf.h"
#include "remote/pclink/CComm.h"
#include "remote/pclink/CommHost.h"

#include <QElapsedTimer>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <cstring>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace {

constexpr int kIdentify = 1;

// The last IPv4 entry of the Ethernet interface; null without one.
QNetworkAddressEntry LastEntry() {
    const QNetworkInterface nif = QNetworkInterface::interfaceFromName(NetIf::Name());
    QNetworkAddressEntry last;
    if (!nif.isValid()) return last;
    for (const QNetworkAddressEntry& e : nif.addressEntries())
        if (e.ip().protocol() == QAbstractSocket::IPv4Protocol) last = e;
    return last;
}

QString Text(const QHostAddress& a, unsigned int* out) {
    if (out) *out = a.isNull() ? 0 : a.toIPv4Address();
    return a.isNull() ? QString() : a.toString();
}

}  // namespace

CNetServer::CNetServer(CommHost* host, uint16_t port) : m_host(host) {
    m_comm = std::make_unique<CComm>(host, COMM_LAN, kLanFrame);
    m_comm->Bind([this](const unsigned char* p, int n) { return SendData(p, n); });
    m_comm->BindFlush([this](int ms) { Flush(ms); });
    m_nextChunk = new QTimer(this);
    m_nextChunk->setSingleShot(true);
    m_nextChunk->setInterval(0);
    connect(m_nextChunk, &QTimer::timeout, this, &CNetServer::RunNextChunk);
    m_server = new QTcpServer(this);
    m_udp = new QUdpSocket(this);
    Listen(port);
    connect(m_server, &QTcpServer::newConnection, this, &CNetServer::connect_slot);
    connect(m_server, &QTcpServer::acceptError, this, &CNetServer::acceptError_slot);
    connect(m_udp, &QUdpSocket::readyRead, this, &CNetServer::UDP_recv_slot);
    connect(m_udp, &QUdpSocket::disconnected, this, &CNetServer::UDP_recv_Close);
}

CNetServer::~CNetServer() = default;

// TCP and UDP on the one port, neither shared with another program: a
// discovery port bound twice would split the requests between two. A free
// port (0) is TCP's choice, tried again when its UDP twin is taken.
void CNetServer::Listen(uint16_t port) {
    constexpr int kFreePortTries = 20;
    for (int i = 0; i < (port == 0 ? kFreePortTries : 1); ++i) {
        if (!m_server->listen(QHostAddress::AnyIPv4, port)) {
            m_listenError = QString("TCP port %1: %2").arg(port).arg(m_server->errorString());
            return;
        }
        const uint16_t got = m_server->serverPort();
        if (m_udp->bind(QHostAddress::AnyIPv4, got, QAbstractSocket::DontShareAddress)) {
            m_port = got;
            m_listenError.clear();
            return;
        }
        m_listenError = QString("UDP port %1: %2").arg(got).arg(m_udp->errorString());
        m_server->close();
    }
}

void CNetServer::connect_slot() {
    while (QTcpSocket* next = m_server->nextPendingConnection()) {
        if (m_client) {
            m_client->disconnect(this);
            m_client->abort();
            m_client->deleteLater();
        }
        m_client = next;
        DropStream();
        m_comm->ResetReceive();
        connect(m_client, &QTcpSocket::readyRead, this, &CNetServer::recv_slot);
        connect(m_client, &QTcpSocket::aboutToClose, this, &CNetServer::aboutToClose_slot);
        // What a client sent before it hung up is no longer anyone's.
        connect(m_client, &QTcpSocket::disconnected, this, [this] {
            DropStream();
            m_comm->ResetReceive();
        });
    }
}

void CNetServer::recv_slot() { RunNextChunk(); }

// One chunk per pass of the event loop, so the panel, the keys and discovery
// run between the commands of a client that sent many. While commands are
// taken the socket is read a frame at a time, so the bytes of a block stay
// in it and go from there straight into the engine's block buffer.
void CNetServer::RunNextChunk() {
    if (!m_client || m_client->state() != QAbstractSocket::ConnectedState) {
        DropStream();
        return;
    }
    AckAtOnce();
    if (m_at >= m_stream.size()) {
        DropStream();
        if (TakeInPlace()) {
            NextTurn();
            return;
        }
        m_stream = m_comm->RxStateNow() == CComm::RX_COMMAND ? m_client->read(kFileFrameLan) : m_client->readAll();
    }
    const QByteArray waiting = QByteArray::fromRawData(m_stream.constData() + m_at, m_stream.size() - m_at);
    const int n = waiting.isEmpty() ? 0 : m_comm->NextChunkSize(waiting);
    if (n <= 0) {
        // An incomplete frame waits for the rest of it.
        const QByteArray more = m_client->read(kFileFrameLan - waiting.size());
        m_stream = m_stream.mid(m_at) + more;
        m_at = 0;
        if (!more.isEmpty()) m_nextChunk->start();
        return;
    }
    QByteArray chunk(m_stream.constData() + m_at, n);
    m_at += n;
    m_comm->CommOpt(chunk);
    // A data frame and its block are one command: what has come of the
    // block is taken in the same pass.
    if (m_at >= m_stream.size()) TakeInPlace();
    NextTurn();
}

// What has come of a block (or of a refused frame's bytes), read into the
// engine's room; completing it is the one command of the pass. False when
// the engine has no room open.
bool CNetServer::TakeInPlace() {
    int lack = 0;
    if (!m_comm->RxRoom(&lack)) return false;
    while (char* room = m_comm->RxRoom(&lack)) {
        const qint64 n = m_client->read(room, lack);
        if (n <= 0) break;
        m_comm->CommOptInPlace(int(n));
    }
    return true;
}

// A PC that writes a frame and a short block apart has the second held back
// by its Nagle until this side acknowledges the first: acknowledged at once,
// it never waits for the delayed acknowledgement.
void CNetServer::AckAtOnce() {
    const int on = 1;
    ::setsockopt(int(m_client->socketDescriptor()), IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
}

// A timer, not a posted call: posted calls run in one go before the sockets
// are looked at again.
void CNetServer::NextTurn() {
    if (m_at < m_stream.size() || (m_client && m_client->bytesAvailable() > 0)) m_nextChunk->start();
}

void CNetServer::DropStream() {
    m_stream.clear();
    m_at = 0;
}

int CNetServer::SendData(const unsigned char* data, int len) {
    if (!m_client || m_client->state() != QAbstractSocket::ConnectedState) return 0;
    const qint64 n = m_client->write(reinterpret_cast<const char*>(data), len);
    // Handed to the system now rather than on the next pass of the event
    // loop: the PC waits for each answer before it sends on.
    m_client->flush();
    return n < 0 ? 0 : int(n);
}

void CNetServer::Flush(int ms) {
    QElapsedTimer t;
    t.start();
    while (m_client && m_client->state() == QAbstractSocket::ConnectedState && m_client->bytesToWrite() > 0 &&
           t.elapsed() < ms)
        m_client->waitForBytesWritten(int(ms - t.elapsed()));
}

void CNetServer::UDP_recv_slot() {
    while (m_udp->hasPendingDatagrams()) {
        QByteArray d(int(std::max<qint64>(m_udp->pendingDatagramSize(), 0)), '\0');
        QHostAddress sender;
        quint16 senderPort = 0;
        const qint64 n = m_udp->readDatagram(d.data(), d.size(), &sender, &senderPort);
        COMM_UDP request{};
        if (n >= 0 && ReadRequest(d.left(int(n)), request)) AnswerDiscovery(request, sender, senderPort);
    }
}

bool CNetServer::ReadRequest(const QByteArray& datagram, COMM_UDP& request) {
    // A shorter datagram gets no answer: it would be an eight-fold larger one.
    if (datagram.size() < int(sizeof request)) return false;
    std::memcpy(&request, datagram.constData(), sizeof request);
    return true;
}

void CNetServer::AnswerDiscovery(const COMM_UDP& request, const QHostAddress& sender, quint16 senderPort) {
    // An answer to ourselves would come straight back.
    bool v4 = false;
    const quint32 from = sender.toIPv4Address(&v4);
    if (v4 && QHostAddress(from).toString() == getIP()) return;
    COMM_UDP_ANS answer{};
    answer.magic = kUdpAnswerMagic;
    if (!CommUDPAsk(request, answer)) return;
    m_udp->writeDatagram(reinterpret_cast<const char*>(&answer), sizeof answer, sender, senderPort);
}

bool CNetServer::CommUDPAsk(const COMM_UDP& request, COMM_UDP_ANS& answer) {
    if (request.magic != kCommMagic) return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(&request);
    if (CRC::CRC16(bytes + 4, sizeof request - 4) != request.ecc) return false;
    if (request.cmd != kIdentify) return true;  // the magic alone
    const QString asked = QString("%1.%2.%3.%4").arg(request.ip[0]).arg(request.ip[1]).arg(request.ip[2]).arg(request.ip[3]);
    const QString own = getIP();
    if (own.isEmpty() || asked == own) return false;
    const QString name = QString::fromLatin1(request.name, int(strnlen(request.name, sizeof request.name)));
    const QString tag = QString::fromLatin1(Bandwidth.Tag, int(strnlen(Bandwidth.Tag, sizeof Bandwidth.Tag)));
    if (name.compare("ID?", Qt::CaseInsensitive) != 0 && name.compare(tag, Qt::CaseInsensitive) != 0) return false;
    QString text = QString("#N:%1#C:SG#P:%2").arg(tag).arg(m_port);
    const QString sn = QString::fromLatin1(RemoteFace::SerialNumber());
    if (!sn.isEmpty()) text += "#SN:" + sn;
    QString first, last;
    m_host->OnGui([&](RemoteFace& f) {
        first = f.SysInfoLine(0);
        last = f.SysInfoLine(4);
    });
    text += first.isEmpty() ? QString(";") : QString("#IDN:%1%%2;").arg(first, last);
    const QByteArray t = text.toLatin1().left(int(sizeof answer.text) - 1);
    answer.fa = 0xFA;
    answer.one = 1;
    answer.cmd = request.cmd;
    answer.zero = 0;
    std::memset(answer.text, 0, sizeof answer.text);
    std::memcpy(answer.text, t.constData(), size_t(t.size()));
    answer.ecc = CRC::CRC16(reinterpret_cast<const unsigned char*>(&answer) + 6, sizeof answer - 6);
    return true;
}

// Kept as part of the class's interface; nothing in the program calls it.
bool CNetServer::IsLocalNetworkCard(const QString& name) { return name == NetIf::Name(); }

QString CNetServer::getIP(unsigned int* ip) { return Text(LastEntry().ip(), ip); }

QString CNetServer::getNetMask(unsigned int* mask) { return Text(LastEntry().netmask(), mask); }

QString CNetServer::getHardWareAddress() {
    const QNetworkInterface nif = QNetworkInterface::interfaceFromName(NetIf::Name());
    return nif.isValid() ? nif.hardwareAddress() : QString();
}

unsigned int CNetServer::GatewayGuess(const QList<QHostAddress>& addresses) {
    for (const QHostAddress& a : addresses) {
        if (a.protocol() != QAbstractSocket::IPv4Protocol || a.isNull() || a.isLoopback()) continue;
        return (a.toIPv4Address() & 0xFFFFFF00u) | 1u;
    }
    return 1;  // the guess from an empty text: ".1"
}

QString CNetServer::getGateway(unsigned int* gateway) {
    const unsigned int g = GatewayGuess(QNetworkInterface::allAddresses());
    if (gateway) *gateway = g;
    return QString();
}
