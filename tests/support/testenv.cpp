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

bool tcpPortFree(quint16 port)
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, port);
}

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
