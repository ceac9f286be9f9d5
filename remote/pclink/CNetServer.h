#pragma once
#include "remote/pclink/CommRecords.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

class CComm;
class CommHost;
class QTcpServer;
class QTcpSocket;
class QTimer;
class QUdpSocket;

// The PC link over Ethernet: TCP connections and UDP discovery on the PC-link
// port, on the GUI thread through the event loop. TCP keeps no frame
// boundaries, so the byte stream is cut into the chunks the engine expects:
// frames while it takes commands, the declared sizes during a transfer; one
// chunk runs per pass of the event loop. A new client replaces the previous
// one, whose connection is closed; what a closed or replaced client left
// unread is dropped. Discovery answers each whole request datagram.
class CNetServer : public QObject {
public:
    // port: the PC-link port; 0 picks a free one (TCP first, UDP the same).
    CNetServer(CommHost* host, uint16_t port);
    ~CNetServer() override;

    // The port listened on (TCP and UDP), 0 when listening failed; then
    // which of them could not be had and why.
    uint16_t Port() const { return m_port; }
    const QString& ListenError() const { return m_listenError; }
    CComm* Comm() { return m_comm.get(); }

    int SendData(const unsigned char* data, int len);
    // The request a datagram holds; false when it is shorter than one.
    static bool ReadRequest(const QByteArray& datagram, COMM_UDP& request);
    // The discovery answer to a request; false when none is to be sent.
    bool CommUDPAsk(const COMM_UDP& request, COMM_UDP_ANS& answer);

    // Address settings of the Ethernet interface, its last IPv4 entry.
    static bool IsLocalNetworkCard(const QString& name);
    static QString getIP(unsigned int* ip = nullptr);
    static QString getNetMask(unsigned int* mask = nullptr);
    static QString getHardWareAddress();
    // A guess only: the host's first IPv4 address that is neither null nor
    // loopback, with its last part replaced by 1. The text is empty.
    static QString getGateway(unsigned int* gateway = nullptr);
    static unsigned int GatewayGuess(const QList<QHostAddress>& addresses);

public slots:
    void connect_slot();
    void recv_slot();
    void UDP_recv_slot();
    void acceptError_slot(QAbstractSocket::SocketError) {}
    void aboutToClose_slot() {}
    void UDP_recv_Close() {}
    void send_slot() {}

private:
    void Listen(uint16_t port);
    void RunNextChunk();
    bool TakeInPlace();
    void AckAtOnce();
    void NextTurn();
    void DropStream();
    // Waits, at most ms, until what was written to the client has left.
    void Flush(int ms);
    void AnswerDiscovery(const COMM_UDP& request, const QHostAddress& sender, quint16 senderPort);

    CommHost* m_host;
    QTcpServer* m_server = nullptr;
    QTcpSocket* m_client = nullptr;
    QUdpSocket* m_udp = nullptr;
    uint16_t m_port = 0;
    QString m_listenError;
    std::unique_ptr<CComm> m_comm;
    QByteArray m_stream;  // bytes of the client read off the socket, cut into chunks from m_at
    int m_at = 0;
    QTimer* m_nextChunk = nullptr;  // the next chunk's turn
};
