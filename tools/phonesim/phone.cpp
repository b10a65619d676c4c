/*
 * Plays one phone toward adb: it listens on a loopback port, announces that port to the adb server
 * and wraps each incoming connection in an AdbTransport. The transport calls back into
 * openService, which picks the service for a stream by the name before the colon. A second server
 * does the same on the Wi-Fi address once tcpip asks for it, and usb shuts it again. Services
 * share the phone's files, settings and table of abstract sockets. Dropping off the bus closes
 * everything, but the port is kept, so start can bring the phone back under the same serial.
 */
#include "tools/phonesim/phone.h"

#include "tools/phonesim/adbtransport.h"
#include "tools/phonesim/clipcache.h"
#include "tools/phonesim/replyservice.h"
#include "tools/phonesim/shellservice.h"
#include "tools/phonesim/socketservice.h"
#include "tools/phonesim/syncservice.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <utility>

namespace {
// How soon a phone shows up again after its adb server restarted.
constexpr int kReannounceMs = 1000;
} // namespace

Phone::Phone(const PhoneConfig &config, QObject *parent)
    : QObject(parent), m_config(config), m_port(config.port), m_usbServer(new QTcpServer(this)),
      m_wifiServer(new QTcpServer(this)), m_clips(new ClipCache(this))
{
    // Both servers share accept; the flag decides which list a transport joins and which kind the
    // signals report.
    connect(m_usbServer, &QTcpServer::newConnection, this, [this] { accept(m_usbServer, false); });
    connect(m_wifiServer, &QTcpServer::newConnection, this, [this] { accept(m_wifiServer, true); });
    m_disappearTimer.setSingleShot(true);
    connect(&m_disappearTimer, &QTimer::timeout, this, &Phone::disappear);
    connect(&m_announceTimer, &QTimer::timeout, this, &Phone::reannounceIfUnseen);
}

Phone::~Phone()
{
    // Transports go first: their services still reach into the phone while closing.
    for (const auto &list : {m_usbTransports, m_wifiTransports}) {
        // The lists hold guarded pointers, so a transport that is already gone reads as null, and
        // deleting null does nothing.
        for (AdbTransport *transport : list)
            delete transport;
    }
}

bool Phone::start(QString *error)
{
    if (m_usbServer->isListening())
        return true;
    if (!m_usbServer->listen(QHostAddress::LocalHost, m_port)) {
        *error = QStringLiteral("cannot listen on 127.0.0.1:%1: %2").arg(m_port).arg(m_usbServer->errorString());
        return false;
    }
    // With port 0 the system has just picked one. The serial and the announcement are built from
    // this value, so it must be stored before either is used.
    m_port = m_usbServer->serverPort();
    emit note(QStringLiteral("%1 (%2) listens on 127.0.0.1:%3 as %4")
                  .arg(m_config.serial, m_config.model)
                  .arg(m_port)
                  .arg(emulatorSerial()));
    startAnnouncing();
    // A negative value means that the phone stays until it is told to leave.
    if (m_config.disappearAfterMs >= 0)
        m_disappearTimer.start(m_config.disappearAfterMs);
    return true;
}

void Phone::disappear()
{
    // The announce timer has to stop before the transports go; otherwise its next tick would find
    // none and announce the phone again.
    m_disappearTimer.stop();
    m_announceTimer.stop();
    m_usbServer->close();
    stopWifi();
    const auto transports = std::exchange(m_usbTransports, {});
    for (AdbTransport *transport : transports) {
        if (transport)
            transport->close();
    }
    emit note(QStringLiteral("%1 disappeared").arg(m_config.serial));
    emit disappeared();
}

void Phone::acceptKey()
{
    if (!m_config.unauthorized)
        return;
    // Clearing the flag covers connections made later, since accept passes it to each new
    // transport; the loop covers those already open.
    m_config.unauthorized = false;
    for (const auto &list : {m_usbTransports, m_wifiTransports}) {
        for (AdbTransport *transport : list) {
            if (transport)
                transport->acceptKey();
        }
    }
    emit note(QStringLiteral("%1 accepts this computer's key").arg(m_config.serial));
}

QString Phone::emulatorSerial() const
{
    // adb names an emulator after its console port, one below the adb port: port 5555 gives
    // emulator-5554.
    return QStringLiteral("emulator-%1").arg(m_port - 1);
}

QString Phone::wifiSerial() const
{
    // Empty also during the restart pause after tcpip, when the server is closed although a port
    // has been agreed.
    if (!m_wifiServer->isListening())
        return {};
    return QStringLiteral("%1:%2").arg(m_config.wifiAddress.toString()).arg(m_wifiServer->serverPort());
}

QMap<QString, QString> Phone::properties() const
{
    QMap<QString, QString> props = m_config.properties();
    if (m_wifiServer->isListening())
        props.insert(QStringLiteral("service.adb.tcp.port"), QString::number(m_wifiServer->serverPort()));
    return props;
}

QString Phone::setting(const QString &space, const QString &key) const
{
    // Settings are keyed as "space/key", so equal keys in different spaces stay apart. One that
    // was never put reads as an empty string.
    return m_settings.value(space + QLatin1Char('/') + key);
}

void Phone::putSetting(const QString &space, const QString &key, const QString &value)
{
    m_settings.insert(space + QLatin1Char('/') + key, value);
}

bool Phone::claimSocket(const QString &name)
{
    if (m_sockets.contains(name))
        return false;
    // Port 0 marks a name as taken but not yet reachable: a second claim fails, and openService
    // refuses streams to it until setSocketPort supplies the real port.
    m_sockets.insert(name, 0);
    return true;
}

void Phone::setSocketPort(const QString &name, quint16 port)
{
    // A port that arrives after the name was released is dropped, so it cannot bring the name
    // back.
    if (m_sockets.contains(name))
        m_sockets.insert(name, port);
}

void Phone::releaseSocket(const QString &name)
{
    m_sockets.remove(name);
}

quint16 Phone::socketPort(const QString &name) const
{
    return m_sockets.value(name);
}

bool Phone::listenOnWifi(quint16 port, QString *error)
{
    // Asking again for the port in use keeps the open connections; any other case starts over with
    // stopWifi.
    if (m_wifiServer->isListening() && m_wifiServer->serverPort() == port)
        return true;
    stopWifi();
    if (m_config.wifiAddress.isNull()) {
        *error = QStringLiteral("no network");
        return false;
    }
    // Listening right away, even if a restart pause follows, shows whether the port can be had
    // while the caller can still be told the error.
    if (!m_wifiServer->listen(m_config.wifiAddress, port)) {
        *error = m_wifiServer->errorString();
        return false;
    }
    if (m_config.wifiRestartMs <= 0) {
        emit note(QStringLiteral("%1 accepts adb over Wi-Fi on %2").arg(m_config.serial, wifiSerial()));
        return true;
    }
    // adbd restarts before it listens on the network: connections are refused meanwhile.
    m_wifiServer->close();
    m_wifiRestart.setSingleShot(true);
    // stopWifi only stops the timer. Without this, the handler of an earlier tcpip call would fire
    // as well and try to listen on its old port.
    m_wifiRestart.disconnect(this);
    connect(&m_wifiRestart, &QTimer::timeout, this, [this, port] {
        if (m_wifiServer->listen(m_config.wifiAddress, port))
            emit note(QStringLiteral("%1 accepts adb over Wi-Fi on %2").arg(m_config.serial, wifiSerial()));
        else
            emit note(QStringLiteral("%1 cannot listen on %2: %3")
                          .arg(m_config.serial, wifiSerial(), m_wifiServer->errorString()));
    });
    m_wifiRestart.start(m_config.wifiRestartMs);
    return true;
}

void Phone::stopWifi()
{
    // Cancels a pending restart too, or the server would open again after it was turned off.
    m_wifiRestart.stop();
    if (m_wifiServer->isListening())
        emit note(QStringLiteral("%1 stops adb over Wi-Fi").arg(m_config.serial));
    m_wifiServer->close();
    const auto transports = std::exchange(m_wifiTransports, {});
    for (AdbTransport *transport : transports) {
        if (transport)
            transport->close();
    }
}

void Phone::accept(QTcpServer *server, bool wifi)
{
    // One signal can stand for several waiting connections, so the queue is emptied each time.
    while (QTcpSocket *socket = server->nextPendingConnection()) {
        auto *transport = new AdbTransport(socket, m_config.banner(), m_config.unauthorized,
                                           [this](const QByteArray &destination) { return openService(destination); },
                                           this);
        (wifi ? m_wifiTransports : m_usbTransports).append(transport);
        connect(transport, &AdbTransport::handshakeDone, this, [this, wifi] { emit transportReady(wifi); });
        connect(transport, &AdbTransport::closed, this, [this, transport, wifi] {
            // The transport is still emitting this signal, so it is deleted later. Its list entry
            // then turns null, which reannounceIfUnseen looks for.
            transport->deleteLater();
            emit transportClosed(wifi);
        });
    }
}

void Phone::startAnnouncing()
{
    if (m_config.adbServerPort == 0)
        return;
    m_noServerNoted = false;
    announce();
    m_announceTimer.start(kReannounceMs);
}

// An adb server that knows the phone keeps a transport to it; with none, the server has
// restarted, died or never got the first announcement.
void Phone::reannounceIfUnseen()
{
    // Only the loopback list counts: a Wi-Fi connection does not mean that the server knows the
    // announced port.
    m_usbTransports.erase(std::remove_if(m_usbTransports.begin(), m_usbTransports.end(),
                                         [](const QPointer<AdbTransport> &transport) { return transport.isNull(); }),
                          m_usbTransports.end());
    if (m_usbTransports.isEmpty())
        announce();
}

void Phone::announce()
{
    // The request an emulator sends when it starts: the server then connects to our port.
    auto *socket = new QTcpSocket(this);
    const QByteArray request = QByteArrayLiteral("host:emulator:") + QByteArray::number(m_port);
    connect(socket, &QTcpSocket::connected, socket, [socket, request] {
        // adb requests start with their length as four hex digits: "host:emulator:5555" has 18
        // bytes, so "0012" goes in front.
        socket->write(QByteArray::number(request.size(), 16).rightJustified(4, '0') + request);
    });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::connected, this, [this] { m_noServerNoted = false; });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError error) {
        // Said once per absence, not at every retry.
        if (error != QAbstractSocket::RemoteHostClosedError && !std::exchange(m_noServerNoted, true))
            emit note(QStringLiteral("%1: no adb server on port %2 (%3)")
                          .arg(m_config.serial)
                          .arg(m_config.adbServerPort)
                          .arg(socket->errorString()));
        socket->deleteLater();
    });
    socket->connectToHost(QHostAddress::LocalHost, m_config.adbServerPort);
}

AdbService *Phone::openService(const QByteArray &destination)
{
    const QString dest = QString::fromUtf8(destination);
    // Splits at the first colon only: "shell,v2:getprop ro.x" gives the kind "shell,v2" and the
    // rest "getprop ro.x". Returning null refuses the stream.
    const int colon = dest.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return nullptr;
    const QString kind = dest.left(colon);
    const QString rest = dest.mid(colon + 1);
    const bool shell = kind == QLatin1String("shell") || kind.startsWith(QLatin1String("shell,"));
    // With two failures configured, the first two getprop streams are refused and the third goes
    // through. The count belongs to the phone, so reconnecting does not reset it.
    if (shell && rest.startsWith(QLatin1String("getprop")) && m_getpropRefusals < m_config.getpropFailures) {
        ++m_getpropRefusals;
        emit note(QStringLiteral("%1: refused getprop %2 of %3").arg(m_config.serial).arg(m_getpropRefusals).arg(m_config.getpropFailures));
        return nullptr;
    }
    if (shell)
        return new ShellService(this, rest, kind.split(QLatin1Char(',')).contains(QLatin1String("v2")));
    if (kind == QLatin1String("exec"))
        return new ShellService(this, rest, false);
    if (kind == QLatin1String("sync"))
        return new SyncService(&m_files);
    if (kind == QLatin1String("localabstract")) {
        const quint16 port = socketPort(rest);
        if (port == 0) {
            emit note(QStringLiteral("%1: nothing listens on %2").arg(m_config.serial, dest));
            return nullptr;
        }
        return new SocketService(port);
    }
    if (kind == QLatin1String("tcpip")) {
        bool ok = false;
        // Read as a wider number and range-checked first, because a plain cast would turn 70000
        // into port 4464.
        const uint port = rest.toUInt(&ok);
        if (!ok || port == 0 || port > 65535)
            return new ReplyService(QByteArrayLiteral("invalid port\n"));
        QString error;
        if (!listenOnWifi(static_cast<quint16>(port), &error))
            return new ReplyService(QStringLiteral("cannot listen on port %1: %2\n").arg(port).arg(error).toUtf8());
        return new ReplyService(QStringLiteral("restarting in TCP mode port: %1\n").arg(port).toUtf8());
    }
    if (kind == QLatin1String("usb")) {
        auto *reply = new ReplyService(QByteArrayLiteral("restarting in USB mode\n"));
        // The network connections drop only once the answer has gone out on its stream.
        connect(reply, &QObject::destroyed, this, &Phone::stopWifi);
        return reply;
    }
    emit note(QStringLiteral("%1: refused stream %2").arg(m_config.serial, dest));
    return nullptr;
}
