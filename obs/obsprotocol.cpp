/*
 * Translates between obs-websocket JSON and plain structs, without any state or socket. Incoming
 * text goes through parse(), which checks the outer envelope, and then to the parser for the
 * expected message. Input of the wrong shape gives a default-valued result instead of an error, so
 * callers check `valid` or find an empty id. Outgoing messages are built as compact JSON, and the
 * last two functions turn socket errors and close codes into outcomes.
 */
#include "obs/obsprotocol.h"

#include <QCryptographicHash>
#include <QJsonDocument>

namespace ObsProtocol {

namespace {
QByteArray sha256Base64(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toBase64();
}

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}
} // namespace

// Hashes twice: password and salt first, then that result and the challenge. The second round
// takes the Base64 text of the first digest (44 characters), not its 32 raw bytes, and salt and
// challenge go in as received, without decoding. Any change here makes the server reject the
// password.
QString authString(const QString &password, const QString &salt, const QString &challenge)
{
    const QByteArray secret = sha256Base64(password.toUtf8() + salt.toUtf8());
    return QString::fromLatin1(sha256Base64(secret + challenge.toUtf8()));
}

Message parse(const QByteArray &text)
{
    Message m;
    const QJsonDocument doc = QJsonDocument::fromJson(text);
    // Text that is not valid JSON gives a null document and ends here too.
    if (!doc.isObject())
        return m;
    const QJsonObject root = doc.object();
    if (!root.value(QStringLiteral("op")).isDouble() || !root.value(QStringLiteral("d")).isObject())
        return m;
    m.valid = true;
    // JSON has one number type, so 2.5 passes the check above; toInt() then gives -1 for it.
    m.op = root.value(QStringLiteral("op")).toInt(-1);
    m.d = root.value(QStringLiteral("d")).toObject();
    return m;
}

Hello parseHello(const Message &message)
{
    Hello h;
    if (!message.valid || message.op != int(Op::Hello))
        return h;
    const QJsonValue rpc = message.d.value(QStringLiteral("rpcVersion"));
    // A Hello without a numeric version stays invalid, which ObsClient reports as TOO_OLD.
    if (!rpc.isDouble())
        return h;
    h.valid = true;
    h.rpcVersion = rpc.toInt();
    h.webSocketVersion = message.d.value(QStringLiteral("obsWebSocketVersion")).toString();
    // The server sends this object only when it wants a password; its absence means that none is
    // needed.
    const QJsonValue auth = message.d.value(QStringLiteral("authentication"));
    if (auth.isObject()) {
        h.authRequired = true;
        h.challenge = auth.toObject().value(QStringLiteral("challenge")).toString();
        h.salt = auth.toObject().value(QStringLiteral("salt")).toString();
    }
    return h;
}

QByteArray identify(const QString &authentication)
{
    // With 0 for the subscriptions the server sends no events, which ObsClient would ignore
    // anyway.
    QJsonObject d{{QStringLiteral("rpcVersion"), RpcVersion}, {QStringLiteral("eventSubscriptions"), 0}};
    if (!authentication.isEmpty())
        d.insert(QStringLiteral("authentication"), authentication);
    return compact({{QStringLiteral("op"), int(Op::Identify)}, {QStringLiteral("d"), d}});
}

QByteArray request(const QString &type, const QString &id, const QJsonObject &data)
{
    QJsonObject d{{QStringLiteral("requestType"), type}, {QStringLiteral("requestId"), id}};
    if (!data.isEmpty())
        d.insert(QStringLiteral("requestData"), data);
    return compact({{QStringLiteral("op"), int(Op::Request)}, {QStringLiteral("d"), d}});
}

Response parseResponse(const Message &message)
{
    Response r;
    // The id stays empty for any other message, so ObsClient finds no request for it.
    if (!message.valid || message.op != int(Op::RequestResponse))
        return r;
    r.type = message.d.value(QStringLiteral("requestType")).toString();
    r.id = message.d.value(QStringLiteral("requestId")).toString();
    // A missing status reads as an empty object: `ok` is false and `code` 0, so the request counts
    // as refused.
    const QJsonObject status = message.d.value(QStringLiteral("requestStatus")).toObject();
    r.ok = status.value(QStringLiteral("result")).toBool(false);
    r.code = status.value(QStringLiteral("code")).toInt(0);
    r.comment = status.value(QStringLiteral("comment")).toString();
    r.data = message.d.value(QStringLiteral("responseData")).toObject();
    return r;
}

ObsOutcome::Outcome outcomeOfSocketError(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
    case QAbstractSocket::HostNotFoundError:
    case QAbstractSocket::NetworkError:
    case QAbstractSocket::SocketTimeoutError:
    case QAbstractSocket::RemoteHostClosedError:
        // QWebSocket reports a refused upgrade as a refused connection too.
        return ObsOutcome::NOT_RUNNING;
    default:
        break;
    }
    return ObsOutcome::PROTOCOL_ERROR;
}

// ObsClient handles normal and going-away closes itself before calling this. Codes not named here,
// such as 1002, become PROTOCOL_ERROR.
ObsOutcome::Outcome outcomeOfClose(int closeCode)
{
    switch (closeCode) {
    case CloseAuthenticationFailed:
        return ObsOutcome::WRONG_PASSWORD;
    case CloseUnsupportedRpcVersion:
        return ObsOutcome::TOO_OLD;
    }
    return ObsOutcome::PROTOCOL_ERROR;
}

} // namespace ObsProtocol
