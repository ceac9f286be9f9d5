#include "remote/pclink/CNetServer.h"

#include "core/CChCharacter.h"
#include "core/CRC.h"
#include "core/CSysParam.h"
#include "platform/NetIf.h"
#include "remote/pclink/CComm.h"
#include "remote/pclink/CommHost.h"

#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

#include <cstring>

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
    m_server = new QTcpServer(this);
    if (m_server->listen(QHostAddress::AnyIPv4, port)) m_port = m_server->serverPort();
    connect(m_server, &QTcpServer::newConnection, this, &CNetServer::connect_slot);
    connect(m_server, &QTcpServer::acceptError, this, &CNetServer::acceptError_slot);
    m_udp = new QUdpSocket(this);
    m_udp->bind(QHostAddress::AnyIPv4, m_port ? m_port : port);
    connect(m_udp, &QUdpSocket::readyRead, this, &CNetServer::UDP_recv_slot);
    connect(m_udp, &QUdpSocket::disconnected, this, &CNetServer::UDP_recv_Close);
}

CNetServer::~CNetServer() = default;

void CNetServer::connect_slot() {
    while (QTcpSocket* next = m_server->nextPendingConnection()) {
        if (m_client) {
            m_client->disconnect(this);
            m_client->abort();
            m_client->deleteLater();
        }
        m_client = next;
        m_stream.clear();
        m_comm->ResetReceive();
        connect(m_client, &QTcpSocket::readyRead, this, &CNetServer::recv_slot);
        connect(m_client, &QTcpSocket::aboutToClose, this, &CNetServer::aboutToClose_slot);
    }
}

void CNetServer::recv_slot() {
    if (!m_client) return;
    m_stream.append(m_client->readAll());
    while (!m_stream.isEmpty()) {
        const int n = m_comm->NextChunkSize(m_stream);
        if (n <= 0) break;
        QByteArray chunk = m_stream.left(n);
        m_stream.remove(0, n);
        m_comm->CommOpt(chunk);
        if (!m_client) break;
    }
}

int CNetServer::SendData(const unsigned char* data, int len) {
    if (!m_client || m_client->state() != QAbstractSocket::ConnectedState) return 0;
    const qint64 n = m_client->write(reinterpret_cast<const char*>(data), len);
    return n < 0 ? 0 : int(n);
}

void CNetServer::UDP_recv_slot() {
    QByteArray joined;
    QHostAddress sender;
    quint16 senderPort = 0;
    while (m_udp->hasPendingDatagrams()) {
        QByteArray d(int(m_udp->pendingDatagramSize()), '\0');
        const qint64 n = m_udp->readDatagram(d.data(), d.size(), &sender, &senderPort);
        if (n > 0) joined.append(d.constData(), int(n));
    }
    if (joined.isEmpty() && sender.isNull()) return;
    // An answer to ourselves would come straight back.
    bool v4 = false;
    const quint32 from = sender.toIPv4Address(&v4);
    if (v4 && QHostAddress(from).toString() == getIP()) return;
    COMM_UDP request{};
    std::memcpy(&request, joined.constData(), size_t(std::min<int>(joined.size(), sizeof request)));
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
    const QString sn = QString::fromLatin1(CSysParam::GetSN());
    if (!sn.isEmpty()) text += "#SN:" + sn;
    const QString first = m_host->SysInfoLine(0);
    text += first.isEmpty() ? QString(";") : QString("#IDN:%1%%2;").arg(first, m_host->SysInfoLine(4));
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
