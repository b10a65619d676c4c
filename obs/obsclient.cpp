/*
 * Moves one WebSocket through the stages Closed, Opening, WaitHello, WaitIdentified and Ready. A
 * request made before Ready waits in a queue, opens the connection if it is closed, and is sent
 * once the server has confirmed the identification. Incoming text is read according to the stage,
 * and in Ready it is matched to its callback by id. Failures of the connection end in fail(),
 * which returns to Closed and answers everything queued or sent. One timer covers the handshake
 * steps in turn, while each sent request has a time limit of its own.
 */
#include "obs/obsclient.h"

#include "obs/obsprotocol.h"

#include <QUrl>

namespace P = ObsProtocol;

ObsClient::ObsClient(QObject *parent) : QObject(parent)
{
    stepTimer_.setSingleShot(true);
    connect(&stepTimer_, &QTimer::timeout, this, [this] {
        switch (stage_) {
        case Stage::Opening:
            fail(ObsOutcome::NOT_RUNNING, QStringLiteral("no answer from %1:%2").arg(host_).arg(port_));
            break;
        // An obs-websocket 4 server accepts the connection and then waits silently.
        case Stage::WaitHello:
            fail(ObsOutcome::TOO_OLD, QStringLiteral("the server sent no Hello"));
            break;
        case Stage::WaitIdentified:
            fail(ObsOutcome::TIMED_OUT, QStringLiteral("the server did not confirm the identification"));
            break;
        default:
            break;
        }
    });
    connect(&socket_, &QWebSocket::connected, this, [this] {
        stage_ = Stage::WaitHello;
        stepTimer_.start(HandshakeTimeoutMs);
    });
    connect(&socket_, &QWebSocket::textMessageReceived, this, &ObsClient::onText);
    connect(&socket_, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
            [this](QAbstractSocket::SocketError error) {
                // Errors in later stages are left to the disconnected handler, which can tell more
                // from the close code.
                if (stage_ == Stage::Opening)
                    fail(P::outcomeOfSocketError(error), socket_.errorString());
            });
    connect(&socket_, &QWebSocket::disconnected, this, [this] {
        // fail() sets Closed before it aborts the socket, so a disconnect it causes itself is not
        // reported a second time.
        if (stage_ == Stage::Closed)
            return;
        const int code = socket_.closeCode();
        if (stage_ == Stage::Opening)
            fail(ObsOutcome::NOT_RUNNING, socket_.errorString());
        else if (code == QWebSocketProtocol::CloseCodeNormal || code == QWebSocketProtocol::CloseCodeGoingAway)
            fail(ObsOutcome::NOT_RUNNING, QStringLiteral("OBS closed the connection"));
        else
            fail(P::outcomeOfClose(code), socket_.closeReason());
    });
}

// Waiting callbacks are dropped without a call. The signals are disconnected before the abort so
// that no handler runs on a client being destroyed.
ObsClient::~ObsClient()
{
    stage_ = Stage::Closed;
    socket_.disconnect(this);
    socket_.abort();
}

void ObsClient::setServer(const QString &host, quint16 port, const QString &password)
{
    // Unchanged values must not disturb a live connection: ObsLink calls this again whenever the
    // password store reports a change.
    if (host == host_ && port == port_ && password == password_)
        return;
    host_ = host;
    port_ = port;
    password_ = password;
    // The new values are stored before this call because fail() runs callbacks, and a request made
    // in one opens a connection at once.
    if (stage_ != Stage::Closed)
        fail(ObsOutcome::NOT_RUNNING, QStringLiteral("the address or password changed"));
}

void ObsClient::request(const QString &type, const QJsonObject &data, Callback done)
{
    const Pending pending{type, data, std::move(done)};
    if (stage_ == Stage::Ready) {
        send(QString::number(nextId_++), pending);
        return;
    }
    queued_.append(pending);
    // In the stages between Closed and Ready a connection is already on its way, so requests made
    // meanwhile share it.
    if (stage_ == Stage::Closed)
        open();
}

void ObsClient::close()
{
    fail(ObsOutcome::NOT_RUNNING, QStringLiteral("closed"));
}

void ObsClient::open()
{
    stage_ = Stage::Opening;
    // Each step restarts this timer, so reaching Ready may take up to 4 + 4 + 4 = 12 s. The 8 s of
    // a queued request start only when it is sent.
    stepTimer_.start(OpenTimeoutMs);
    QUrl url;
    url.setScheme(QStringLiteral("ws"));
    url.setHost(host_);
    url.setPort(port_);
    socket_.open(url);
}

void ObsClient::onText(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    switch (stage_) {
    case Stage::WaitHello:
        onHello(bytes);
        return;
    case Stage::WaitIdentified: {
        const P::Message m = P::parse(bytes);
        // Other messages are ignored here and do not extend the time limit.
        if (m.valid && m.op == int(P::Op::Identified))
            ready();
        return;
    }
    case Stage::Ready: {
        const P::Response r = P::parseResponse(P::parse(bytes));
        // Taking the callback out before calling it ensures a single call: the request's timer
        // later finds nothing. Messages that are not responses parse to an empty id, which matches
        // no request because ids start at "1".
        const Callback done = sent_.take(r.id);
        if (!done)
            return;   // an event, or a response that came after its time limit
        ObsReply reply;
        reply.outcome = r.ok ? ObsOutcome::OK : ObsOutcome::REFUSED;
        reply.code = r.code;
        reply.detail = r.comment;
        reply.data = r.data;
        done(reply);
        return;
    }
    default:
        return;
    }
}

void ObsClient::onHello(const QByteArray &text)
{
    const P::Hello hello = P::parseHello(P::parse(text));
    // A server with a higher RPC version is accepted, since identify() asks for the version this
    // client speaks.
    if (!hello.valid || hello.rpcVersion < P::RpcVersion) {
        fail(ObsOutcome::TOO_OLD, QStringLiteral("the server does not speak obs-websocket 5"));
        return;
    }
    if (hello.authRequired && password_.isEmpty()) {
        fail(ObsOutcome::PASSWORD_NEEDED, QStringLiteral("OBS asks for a password"));
        return;
    }
    // A stored password is not used when the server asks for none; the empty string makes
    // identify() leave the field out.
    const QString auth = hello.authRequired ? P::authString(password_, hello.salt, hello.challenge) : QString();
    stage_ = Stage::WaitIdentified;
    stepTimer_.start(HandshakeTimeoutMs);
    socket_.sendTextMessage(QString::fromUtf8(P::identify(auth)));
}

void ObsClient::ready()
{
    stepTimer_.stop();
    stage_ = Stage::Ready;
    const QVector<Pending> queued = std::exchange(queued_, {});
    for (const Pending &p : queued)
        send(QString::number(nextId_++), p);
}

void ObsClient::send(const QString &id, const Pending &pending)
{
    // The timer is not cancelled when the answer comes. That is harmless because ids are not
    // reused, even over a new connection: an old timer for id 7 cannot hit a later request.
    sent_.insert(id, pending.done);
    QTimer::singleShot(RequestTimeoutMs, this, [this, id] { onRequestTimeout(id); });
    socket_.sendTextMessage(QString::fromUtf8(P::request(pending.type, id, pending.data)));
}

void ObsClient::onRequestTimeout(const QString &id)
{
    // Only this request ends; the connection stays Ready for the others, and onText() ignores an
    // answer that still arrives.
    const Callback done = sent_.take(id);
    if (!done)
        return;
    ObsReply reply;
    reply.outcome = ObsOutcome::TIMED_OUT;
    reply.detail = QStringLiteral("no answer from OBS in %1 s").arg(RequestTimeoutMs / 1000);
    done(reply);
}

// The order matters: the stage is Closed and the socket aborted before any callback runs, so a
// request made in a callback starts a fresh connection that this function no longer touches.
void ObsClient::fail(ObsOutcome::Outcome outcome, const QString &detail)
{
    stepTimer_.stop();
    stage_ = Stage::Closed;
    socket_.abort();
    // Callbacks may queue new requests (which open a new connection): take the lists first.
    const QVector<Pending> queued = std::exchange(queued_, {});
    const QHash<QString, Callback> sent = std::exchange(sent_, {});
    ObsReply reply;
    reply.outcome = outcome;
    reply.detail = detail;
    for (const Pending &p : queued)
        p.done(reply);
    for (const Callback &done : sent)
        done(reply);
}
