/*
 * Passes bytes both ways between an adb stream and a loopback TCP connection, holding back what
 * the host sends before the connection is up, and reports the local side's end once.
 */
#include "tools/phonesim/socketservice.h"

#include <QTcpSocket>
#include <utility>

SocketService::SocketService(quint16 port, QObject *parent)
    : AdbService(parent), m_port(port), m_socket(new QTcpSocket(this))
{
    connect(m_socket, &QTcpSocket::connected, this, &SocketService::connected);
    connect(m_socket, &QTcpSocket::readyRead, this,
            [this] { emit output(m_socket->readAll()); });
    // A remote close can raise both errorOccurred and disconnected; m_over in socketGone lets only
    // the first count.
    connect(m_socket, &QTcpSocket::disconnected, this, &SocketService::socketGone);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &SocketService::socketGone);
}

void SocketService::start()
{
    m_socket->connectToHost(QHostAddress::LocalHost, m_port);
}

void SocketService::connected()
{
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    if (!m_early.isEmpty())
        m_socket->write(std::exchange(m_early, {}));
}

void SocketService::receive(const QByteArray &data)
{
    if (m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->write(data);
    else
        m_early.append(data);
}

void SocketService::peerClosed()
{
    // Set first, so that the disconnect caused here does not emit finished.
    m_over = true;
    m_socket->disconnectFromHost();
}

void SocketService::socketGone()
{
    if (m_over)
        return;
    m_over = true;
    // Bytes still unread must go out before finished ends the stream.
    if (m_socket->bytesAvailable() > 0)
        emit output(m_socket->readAll());
    emit finished();
}
