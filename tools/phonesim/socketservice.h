#pragma once
// A "localabstract:" stream: joined to a connection to the local socket of that name,
// which the phone keeps as a loopback TCP port. Either side closing ends both.
#include "tools/phonesim/adbservice.h"

#include <QHostAddress>

class QTcpSocket;

class SocketService : public AdbService
{
    Q_OBJECT
public:
    SocketService(quint16 port, QObject *parent = nullptr);

    void start() override;
    void receive(const QByteArray &data) override;
    void peerClosed() override;

private:
    void connected();
    void socketGone();

    quint16 m_port;
    QTcpSocket *m_socket;
    // Bytes from the host that came before the local connection was up.
    QByteArray m_early;
    bool m_over = false;
};
