#pragma once
// One simulated Android phone as the real adb sees it: a USB-like adb transport on a
// loopback TCP port, announced to an adb server as an emulator is, and once switched
// with "tcpip" a second one on its Wi-Fi address. It keeps its own files, settings and
// local (abstract) sockets, and serves shell, sync, localabstract, tcpip and usb streams.
// Owns its listeners, transports and services; everything runs on the thread it lives on.
#include "tools/phonesim/filestore.h"
#include "tools/phonesim/phoneconfig.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>

class AdbService;
class AdbTransport;
class ClipCache;
class QTcpServer;

class Phone : public QObject
{
    Q_OBJECT
public:
    explicit Phone(const PhoneConfig &config, QObject *parent = nullptr);
    ~Phone() override;

    // Listens on 127.0.0.1 (the configured port, or the one chosen before a disappearance)
    // and announces itself to the adb server; false with a message when it cannot listen.
    bool start(QString *error);
    // Gone from the bus: every connection dropped, nothing listening, until start().
    void disappear();
    // The user accepts this computer's key: an unauthorised phone becomes a ready one
    // on its open connections and on every later one.
    void acceptKey();

    const PhoneConfig &config() const { return m_config; }
    quint16 port() const { return m_port; }
    // The serial adb gives the USB-like transport: "emulator-" and the port minus one.
    QString emulatorSerial() const;
    // "<wifi address>:<port>" while "tcpip" mode is on, else empty.
    QString wifiSerial() const;
    QMap<QString, QString> properties() const;

    FileStore &files() { return m_files; }
    QString setting(const QString &space, const QString &key) const;
    void putSetting(const QString &space, const QString &key, const QString &value);

    // Local sockets: a name is claimed first (false when taken), then gets the loopback
    // port that serves it; until then connections to it are refused.
    bool claimSocket(const QString &name);
    void setSocketPort(const QString &name, quint16 port);
    void releaseSocket(const QString &name);
    quint16 socketPort(const QString &name) const;

    ClipCache *clips() const { return m_clips; }

    // adbd's network mode: also accept adb on the Wi-Fi address at this port.
    bool listenOnWifi(quint16 port, QString *error);
    void stopWifi();

signals:
    // A transport finished its handshake; wifi tells which listener it came through.
    void transportReady(bool wifi);
    void transportClosed(bool wifi);
    void disappeared();
    // One line for the operator (what listens where, what was refused).
    void note(const QString &line);

private:
    void accept(QTcpServer *server, bool wifi);
    void announce();
    void startAnnouncing();
    void reannounceIfUnseen();
    AdbService *openService(const QByteArray &destination);

    PhoneConfig m_config;
    quint16 m_port = 0;
    QTcpServer *m_usbServer;
    QTcpServer *m_wifiServer;
    QList<QPointer<AdbTransport>> m_usbTransports;
    QList<QPointer<AdbTransport>> m_wifiTransports;
    FileStore m_files;
    QMap<QString, QString> m_settings;
    QHash<QString, quint16> m_sockets;
    ClipCache *m_clips;
    QTimer m_disappearTimer;
    QTimer m_wifiRestart;
    // Brings the phone back to an adb server that restarted (or was not there yet), as
    // replugging a real phone does.
    QTimer m_announceTimer;
    bool m_noServerNoted = false;
    int m_getpropRefusals = 0;
};
