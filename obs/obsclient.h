#pragma once
// A client of obs-websocket 5: opens the connection when a request needs it (Hello, then
// Identify with the password when the server asks for one), matches responses to requests
// by id, ignores events, and keeps the connection for the next requests while it lives.
// Every step has a time limit. Main thread; owns its socket and the replies it waits for.
#include "obs/obsoutcome.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QTimer>
#include <QVector>
#include <QWebSocket>

#include <functional>

struct ObsReply {
    ObsOutcome::Outcome outcome = ObsOutcome::OK;
    // The server's comment on a refused request, or what went wrong with the connection.
    QString detail;
    QJsonObject data;
    // The request status code (100 for success, 600 for a resource not found...), 0 when no
    // response came.
    int code = 0;
};

class ObsClient : public QObject
{
    Q_OBJECT
public:
    using Callback = std::function<void(const ObsReply &)>;

    // Time limits: to open the connection, for each handshake message, for each response.
    static constexpr int OpenTimeoutMs = 4000;
    static constexpr int HandshakeTimeoutMs = 4000;
    static constexpr int RequestTimeoutMs = 8000;

    explicit ObsClient(QObject *parent = nullptr);
    ~ObsClient() override;

    // A changed address or password closes the current connection; the next request opens
    // one with the new values.
    void setServer(const QString &host, quint16 port, const QString &password);
    // Sends the request once the connection is ready; `done` is called exactly once, unless
    // the client is destroyed first.
    void request(const QString &type, const QJsonObject &data, Callback done);
    void close();

private:
    enum class Stage { Closed, Opening, WaitHello, WaitIdentified, Ready };
    struct Pending {
        QString type;
        QJsonObject data;
        Callback done;
    };

    void open();
    void onText(const QString &text);
    void onHello(const QByteArray &text);
    void ready();
    void send(const QString &id, const Pending &pending);
    void fail(ObsOutcome::Outcome outcome, const QString &detail);
    void onRequestTimeout(const QString &id);

    QWebSocket socket_;
    QTimer stepTimer_;
    Stage stage_ = Stage::Closed;
    QString host_;
    quint16 port_ = 0;
    QString password_;
    quint64 nextId_ = 1;
    // Requests waiting for the connection, and requests sent, by id.
    QVector<Pending> queued_;
    QHash<QString, Callback> sent_;
};
