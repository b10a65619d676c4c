/*
 * Gives the tests their folders, loopback ports, and looks at sockets and files. Listening ports
 * are found by reading the kernel's socket table, so the check itself opens no connection.
 */
#include "testenv.h"

#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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

HeldPort::HeldPort()
{
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return;
    // Port 0 in the zeroed address lets the kernel choose; getsockname then tells which port it
    // was. If either call fails, the port stays 0 and the destructor still closes the descriptor.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(m_fd, reinterpret_cast<const sockaddr *>(&address), size) == 0
        && ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &size) == 0)
        m_port = ntohs(address.sin_port);
}

HeldPort::~HeldPort()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QByteArrayList listeningAddresses(quint16 port)
{
    // The table writes ports as four upper-case hex digits: 80 becomes ":0050", 8080 becomes
    // ":1F90".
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
    // Drops an attempt still pending from an earlier call, since connectToHost needs an
    // unconnected socket.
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
