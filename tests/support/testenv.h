#pragma once
// Small helpers shared by the tests: where the build lives, free ports, scratch files.
#include <QByteArrayList>
#include <QString>
#include <QtGlobal>

class QTcpSocket;

namespace testenv {

// The build folder (set by CTest in TAVIMO_BUILD_DIR); holds the program and the tools.
QString buildDir();
// The source folder (TAVIMO_SOURCE_DIR).
QString sourceDir();
// A TCP port on 127.0.0.1 that was free a moment ago (bound to port 0, then released), for
// a listener about to start there.
quint16 freeTcpPort();

// A TCP port on 127.0.0.1 held for the object's life: bound without SO_REUSEADDR and never
// listening, so nothing else can take it and every connection to it is refused.
class HeldPort
{
public:
    HeldPort();
    ~HeldPort();
    HeldPort(const HeldPort &) = delete;
    HeldPort &operator=(const HeldPort &) = delete;
    // 0 when no port could be bound.
    quint16 port() const { return m_port; }

private:
    int m_fd = -1;
    quint16 m_port = 0;
};
// Local addresses of the IPv4 sockets listening on `port`, as the kernel writes them
// ("0100007F:1F90" is 127.0.0.1:8080). Read from the kernel's table: a probe bind would race
// with a listener that is about to start, a probe connection would be taken as its client.
QByteArrayList listeningAddresses(quint16 port);
// Whether something listens on `port`.
bool tcpListening(quint16 port);
// Connects `socket` to 127.0.0.1:<port>, waiting 200 ms; true at once when it is connected
// already, so QTRY_ may evaluate it again after it succeeded.
bool connectTo(QTcpSocket &socket, quint16 port);
// The whole text of a file, or an empty text when it cannot be read.
QByteArray readFile(const QString &path);

} // namespace testenv
