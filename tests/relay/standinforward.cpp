#include "standinforward.h"

#include <QTcpSocket>

namespace {

// Copies what arrives on `from` to `to`, and passes its end on once everything is written.
void pipe(QTcpSocket *from, QTcpSocket *to)
{
    QObject::connect(from, &QTcpSocket::readyRead, to, [from, to] { to->write(from->readAll()); });
    QObject::connect(from, &QTcpSocket::disconnected, to, [from, to] {
        to->write(from->readAll());
        to->disconnectFromHost();
    });
}

} // namespace

StandInForward::StandInForward(quint16 target, int refuse, QObject *parent)
    : QObject(parent), target_(target), refuseLeft_(refuse)
{
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, &StandInForward::onNewConnection);
}

void StandInForward::onNewConnection()
{
    while (QTcpSocket *client = server_.nextPendingConnection()) {
        client->setParent(this);
        if (refuseLeft_ > 0) {
            --refuseLeft_;
            ++refused_;
            client->close();
            continue;
        }
        carry(client);
    }
}

void StandInForward::carry(QTcpSocket *client)
{
    ++carried_;
    auto *target = new QTcpSocket(this);
    // What the client sends before the target is there waits in its read buffer.
    connect(target, &QTcpSocket::connected, client, [client, target] {
        pipe(client, target);
        pipe(target, client);
        target->write(client->readAll());
    });
    connect(target, &QTcpSocket::errorOccurred, client, [client](QAbstractSocket::SocketError error) {
        if (error == QAbstractSocket::ConnectionRefusedError)
            client->abort();
    });
    target->connectToHost(QHostAddress::LocalHost, target_);
}
