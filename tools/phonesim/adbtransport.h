#pragma once
// One adb connection of a phone (the USB-like one or one over "Wi-Fi"): answers the
// handshake, opens a service per stream, and moves stream data with adb's flow
// control (one unacknowledged write per stream and direction).
// Owns its socket and the services of its open streams; lives on the phone's thread.
#include "tools/phonesim/adbmessage.h"
#include "tools/phonesim/adbmessagereader.h"

#include <QMap>
#include <QObject>
#include <functional>

class AdbService;
class QTcpSocket;

class AdbTransport : public QObject
{
    Q_OBJECT
public:
    // Makes the service for an OPEN request's destination; nullptr refuses the stream.
    using ServiceFactory = std::function<AdbService *(const QByteArray &destination)>;

    // Takes over the connected socket. An empty banner never answers the handshake.
    AdbTransport(QTcpSocket *socket, const QByteArray &banner, bool unauthorized,
                 ServiceFactory factory, QObject *parent = nullptr);
    ~AdbTransport() override;

    // Drops the connection, as a pulled cable does.
    void close();
    // The user allows this computer on the phone's prompt: an unauthorised connection
    // that has said hello is answered with the identity and goes on as an authorised one.
    void acceptKey();
    bool isOpen() const;

    static constexpr quint32 MaxPayload = 256 * 1024;

signals:
    // The handshake was answered (with the identity, or with an authentication request).
    void handshakeDone();
    void closed();

private:
    struct Stream
    {
        quint32 remoteId = 0;
        AdbService *service = nullptr;
        QByteArray pending;
        bool awaitingOkay = false;
        bool finishing = false;
    };

    void readSocket();
    void handle(const AdbMessage &message);
    void send(quint32 command, quint32 arg0, quint32 arg1, const QByteArray &payload = {});
    void sendAuthToken();
    void openStream(quint32 remoteId, QByteArray destination);
    void queueOutput(quint32 localId, const QByteArray &data);
    void finishStream(quint32 localId);
    void flush(quint32 localId);
    void dropAll();

    QTcpSocket *m_socket;
    QByteArray m_banner;
    bool m_unauthorized;
    ServiceFactory m_factory;
    AdbMessageReader m_reader{1024 * 1024};
    QMap<quint32, Stream> m_streams;
    quint32 m_nextId = 1;
    quint32 m_peerMaxPayload = 4096;
    bool m_greeted = false;
    bool m_connected = false;
    bool m_closed = false;
};
