/*
 * Lets a second start ask the running copy to show itself, over a local socket whose path both
 * sides derive from the lock name. knock() writes one word ended by a line break and leaves;
 * accept() waits for the whole line, emits the signal if it matches, and closes the connection.
 */
#include "app/instancebeacon.h"

#include <QDebug>
#include <QLocalSocket>
#include <QStandardPaths>

namespace {
const QByteArray raiseWord = "raise\n";
}

InstanceBeacon::InstanceBeacon(const QString &lockName, QObject *parent)
    : QObject(parent), name_(socketName(lockName))
{
    // Set before listen(), because the access rights are applied when the socket is created.
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &InstanceBeacon::accept);
}

QString InstanceBeacon::socketName(const QString &lockName)
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QLatin1Char('/') + lockName
           + QStringLiteral(".socket");
}

bool InstanceBeacon::listen()
{
    // A socket file left on disk would make listen() fail. This would also remove a live copy's
    // socket, so the lock must be held first.
    QLocalServer::removeServer(name_);
    if (!server_.listen(name_)) {
        qWarning().noquote() << "Second start: cannot listen on" << name_ << server_.errorString();
        return false;
    }
    return true;
}

bool InstanceBeacon::knock(const QString &lockName, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(socketName(lockName));
    // The waits block and need no event loop. Each has its own limit, so with the default a call
    // can take up to about 6 seconds.
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(raiseWord);
    // True means the word was written, not that the running copy has acted on it.
    const bool sent = socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    return sent;
}

void InstanceBeacon::accept()
{
    // Several connections may be waiting when the signal is handled, so the queue is emptied.
    while (QLocalSocket *socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // A partly arrived word stays in the buffer until the next readyRead.
            if (!socket->canReadLine())
                return;
            // Only the one word is understood; anything else is dropped.
            if (socket->readLine(64) == raiseWord) {
                qInfo("Second start: bringing the window to the front");
                emit raiseRequested();
            }
            socket->disconnectFromServer();
        });
    }
}
