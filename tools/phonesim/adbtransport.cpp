/*
 * Runs one adb connection from handshake to teardown. Bytes go from readSocket() through the
 * message reader to handle(), which answers the handshake, opens streams and routes data to their
 * services by local id. In the other direction a service's signals lead to queueOutput() and
 * finishStream(), and flush() writes the data, one chunk per acknowledgement. The stream map is
 * the shared state: an entry leaves it before its service is disconnected and scheduled for
 * deletion, so late messages for that stream find nothing.
 */
#include "tools/phonesim/adbtransport.h"

#include "tools/phonesim/adbservice.h"

#include <QRandomGenerator>
#include <QTcpSocket>
#include <utility>

AdbTransport::AdbTransport(QTcpSocket *socket, const QByteArray &banner, bool unauthorized,
                           ServiceFactory factory, QObject *parent)
    : QObject(parent), m_socket(socket), m_banner(banner), m_unauthorized(unauthorized),
      m_factory(std::move(factory))
{
    m_socket->setParent(this);
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(m_socket, &QTcpSocket::readyRead, this, &AdbTransport::readSocket);
    connect(m_socket, &QTcpSocket::disconnected, this, &AdbTransport::close);
    // Bytes that came before the owner could connect to our signals are read later.
    QMetaObject::invokeMethod(this, &AdbTransport::readSocket, Qt::QueuedConnection);
}

AdbTransport::~AdbTransport()
{
    dropAll();
}

bool AdbTransport::isOpen() const
{
    return !m_closed;
}

void AdbTransport::close()
{
    if (m_closed)
        return;
    // Set first because the calls below can lead back here through the socket's disconnected
    // signal. It also silences send() and lets closed() go out once only.
    m_closed = true;
    dropAll();
    m_socket->disconnectFromHost();
    emit closed();
}

void AdbTransport::acceptKey()
{
    if (!m_unauthorized || m_closed)
        return;
    m_unauthorized = false;
    // Before the host's hello there is nothing to answer yet; clearing the flag is enough, and the
    // later CNXN gets the identity directly.
    if (m_greeted) {
        m_connected = true;
        send(AdbMessage::Cnxn, AdbMessage::Version, MaxPayload, m_banner);
    }
}

void AdbTransport::dropAll()
{
    // The map is emptied before any service is told, so a call that comes back in during the loop
    // finds no streams.
    const QMap<quint32, Stream> streams = std::exchange(m_streams, {});
    for (const Stream &stream : streams) {
        // Cut off before peerClosed(), so that whatever the service still emits in there is not
        // sent.
        stream.service->disconnect(this);
        stream.service->peerClosed();
        stream.service->deleteLater();
    }
}

void AdbTransport::readSocket()
{
    m_reader.feed(m_socket->readAll());
    AdbMessage message;
    // m_closed is tested for each message, since handling one may close the connection while more
    // are buffered.
    while (!m_closed && m_reader.next(&message))
        handle(message);
    if (m_reader.failed())
        close();
}

void AdbTransport::send(quint32 command, quint32 arg0, quint32 arg1, const QByteArray &payload)
{
    if (m_closed)
        return;
    AdbMessage message;
    message.command = command;
    message.arg0 = arg0;
    message.arg1 = arg1;
    message.payload = payload;
    m_socket->write(message.encode());
}

void AdbTransport::sendAuthToken()
{
    QByteArray token(20, Qt::Uninitialized);
    for (char &c : token)
        c = static_cast<char>(QRandomGenerator::global()->bounded(256));
    send(AdbMessage::Auth, AdbMessage::AuthToken, 0, token);
}

void AdbTransport::handle(const AdbMessage &message)
{
    switch (message.command) {
    case AdbMessage::Cnxn:
        // A phone adb must list as offline: connected, but never answering.
        if (m_banner.isEmpty())
            break;
        // The host's limit is kept between 256 bytes and our own maximum: an offer of 100 becomes
        // 256, one of 1048576 becomes 262144.
        m_peerMaxPayload = qBound<quint32>(256, message.arg1, MaxPayload);
        m_greeted = true;
        if (m_unauthorized) {
            sendAuthToken();
        } else {
            m_connected = true;
            send(AdbMessage::Cnxn, AdbMessage::Version, MaxPayload, m_banner);
        }
        emit handshakeDone();
        break;
    case AdbMessage::Auth:
        // A phone whose user never confirms the computer: every signature is rejected with
        // a fresh token, and an offered public key is never accepted.
        if (m_unauthorized && message.arg0 == AdbMessage::AuthSignature)
            sendAuthToken();
        break;
    case AdbMessage::Open:
        // An OPEN before the handshake is complete gets no reply at all.
        if (m_connected)
            openStream(message.arg0, message.payload);
        break;
    case AdbMessage::Wrte: {
        const auto it = m_streams.find(message.arg1);
        // In incoming messages arg1 is our id and arg0 the host's. Both must match the stream;
        // replies carry them the other way round.
        if (it == m_streams.end() || it->remoteId != message.arg0)
            break;
        // Acknowledged before the service runs, because receive() may finish the stream and erase
        // the entry that the iterator points to.
        send(AdbMessage::Okay, message.arg1, message.arg0);
        it->service->receive(message.payload);
        break;
    }
    case AdbMessage::Okay: {
        const auto it = m_streams.find(message.arg1);
        if (it == m_streams.end() || it->remoteId != message.arg0)
            break;
        it->awaitingOkay = false;
        flush(message.arg1);
        break;
    }
    case AdbMessage::Clse: {
        const auto it = m_streams.find(message.arg1);
        if (it == m_streams.end() || it->remoteId != message.arg0)
            break;
        AdbService *service = it->service;
        m_streams.erase(it);
        service->disconnect(this);
        service->peerClosed();
        service->deleteLater();
        break;
    }
    default:
        break;
    }
}

void AdbTransport::openStream(quint32 remoteId, QByteArray destination)
{
    while (destination.endsWith('\0'))
        destination.chop(1);
    // Ids start at 1, so a remote id of 0 is refused without asking the factory. The refusal
    // carries 0 as our id.
    AdbService *service = remoteId == 0 ? nullptr : m_factory(destination);
    if (!service) {
        send(AdbMessage::Clse, 0, remoteId);
        return;
    }
    const quint32 localId = m_nextId++;
    service->setParent(this);
    Stream stream;
    stream.remoteId = remoteId;
    stream.service = service;
    m_streams.insert(localId, stream);
    connect(service, &AdbService::output, this,
            [this, localId](const QByteArray &data) { queueOutput(localId, data); });
    connect(service, &AdbService::finished, this, [this, localId] { finishStream(localId); });
    // The signals are connected and the OKAY is sent before start(), since a service may write at
    // once and the host must learn our id before it gets data.
    send(AdbMessage::Okay, localId, remoteId);
    service->start();
}

void AdbTransport::queueOutput(quint32 localId, const QByteArray &data)
{
    const auto it = m_streams.find(localId);
    // Output emitted after finished() is dropped; what was queued before it still goes out.
    if (it == m_streams.end() || it->finishing)
        return;
    it->pending.append(data);
    flush(localId);
}

void AdbTransport::finishStream(quint32 localId)
{
    const auto it = m_streams.find(localId);
    if (it == m_streams.end())
        return;
    it->finishing = true;
    flush(localId);
}

// Sends at most one chunk, then waits for the host's OKAY, which calls this again. With a limit of
// 4096, 10000 pending bytes go out as 4096, 4096 and 1808.
void AdbTransport::flush(quint32 localId)
{
    const auto it = m_streams.find(localId);
    if (it == m_streams.end())
        return;
    if (!it->awaitingOkay && !it->pending.isEmpty()) {
        const int size = qMin(it->pending.size(), static_cast<int>(m_peerMaxPayload));
        send(AdbMessage::Wrte, localId, it->remoteId, it->pending.left(size));
        it->pending.remove(0, size);
        it->awaitingOkay = true;
    }
    // Also reached straight after the last chunk, so CLSE does not wait for that chunk's OKAY. The
    // service ended the stream itself and gets no peerClosed().
    if (it->finishing && it->pending.isEmpty()) {
        send(AdbMessage::Clse, localId, it->remoteId);
        AdbService *service = it->service;
        m_streams.erase(it);
        service->disconnect(this);
        service->deleteLater();
    }
}
