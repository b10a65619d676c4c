#pragma once
// Small helpers shared by the tests: where the build lives, free ports, scratch files.
#include <QString>
#include <QtGlobal>

class QTcpSocket;

namespace testenv {

// The build folder (set by CTest in TAVIMO_BUILD_DIR); holds the program and the tools.
QString buildDir();
// The source folder (TAVIMO_SOURCE_DIR).
QString sourceDir();
// A TCP port on 127.0.0.1 that was free a moment ago (bound to port 0, then released).
quint16 freeTcpPort();
// Whether a TCP port on 127.0.0.1 can be listened on right now.
bool tcpPortFree(quint16 port);
// Connects `socket` to 127.0.0.1:<port>, waiting 200 ms; true at once when it is connected
// already, so QTRY_ may evaluate it again after it succeeded.
bool connectTo(QTcpSocket &socket, quint16 port);
// The whole text of a file, or an empty text when it cannot be read.
QByteArray readFile(const QString &path);

} // namespace testenv
