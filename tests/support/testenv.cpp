#include "testenv.h"

#include <QFile>
#include <QHostAddress>
#include <QTcpServer>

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

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace testenv
