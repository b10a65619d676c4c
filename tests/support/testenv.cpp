#include "testenv.h"

#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace testenv {

QString buildDir() { return qEnvironmentVariable("TAVIMO_BUILD_DIR"); }

QString sourceDir() { return qEnvironmentVariable("TAVIMO_SOURCE_DIR"); }

quint16 freeTcpPort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    return server.serverPort();
}

QByteArrayList listeningAddresses(quint16 port)
{
    const QByteArray suffix = ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    QByteArrayList addresses;
    for (const QByteArray &line : readFile(QStringLiteral("/proc/net/tcp")).split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 3 && fields[1].endsWith(suffix) && fields[3] == "0A") // 0A: LISTEN
            addresses << fields[1];
    }
    return addresses;
}

bool tcpListening(quint16 port) { return !listeningAddresses(port).isEmpty(); }

bool connectTo(QTcpSocket &socket, quint16 port)
{
    if (socket.state() == QAbstractSocket::ConnectedState)
        return true;
    socket.abort();
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(200);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace testenv
