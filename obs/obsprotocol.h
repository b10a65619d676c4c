#pragma once
// The obs-websocket 5 messages, built and read without a socket: Hello, Identify, requests
// and their responses, and what a failure means for the user.
#include "obs/obsoutcome.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace ObsProtocol {

// The only RPC version there is; a server offering less is no obs-websocket 5.
constexpr int RpcVersion = 1;

enum class Op { Hello = 0, Identify = 1, Identified = 2, Event = 5, Request = 6, RequestResponse = 7 };

// Close codes of obs-websocket 5 the client tells apart.
constexpr int CloseAuthenticationFailed = 4009;
constexpr int CloseUnsupportedRpcVersion = 4010;

// base64(sha256(base64(sha256(password + salt)) + challenge)).
QString authString(const QString &password, const QString &salt, const QString &challenge);

struct Message {
    bool valid = false;   // a JSON object with a numeric "op" and an object "d"
    int op = -1;
    QJsonObject d;
};
Message parse(const QByteArray &text);

struct Hello {
    bool valid = false;
    int rpcVersion = 0;
    QString webSocketVersion;
    bool authRequired = false;
    QString challenge;
    QString salt;
};
Hello parseHello(const Message &message);

// Identify without events: the client reads only responses.
QByteArray identify(const QString &authentication);
QByteArray request(const QString &type, const QString &id, const QJsonObject &data);

struct Response {
    QString type;
    QString id;
    bool ok = false;
    int code = 0;
    QString comment;
    QJsonObject data;
};
Response parseResponse(const Message &message);

// What a failed connection means to the user: before the server answered (error), or when
// it closed the connection (code, with the server's reason).
ObsOutcome::Outcome outcomeOfSocketError(QAbstractSocket::SocketError error);
ObsOutcome::Outcome outcomeOfClose(int closeCode);

} // namespace ObsProtocol
