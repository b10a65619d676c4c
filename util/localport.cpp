/*
 * Tests a port by listening on it; the probe lets go on return.
 */
#include "util/localport.h"

#include <QTcpServer>

bool localPortFree(int port)
{
    if (port <= 0 || port > 65535)
        return false;
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, static_cast<quint16>(port));
}
