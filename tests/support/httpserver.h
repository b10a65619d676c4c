#pragma once
// A minimal HTTP/1.1 server on 127.0.0.1 for tests: answers GET requests from a table of
// paths; unknown paths get 404. One request per connection. Lives on the thread that
// creates it.
#include <QByteArray>
#include <QHash>
#include <QTcpServer>

class HttpServer : public QObject
{
    Q_OBJECT
public:
    explicit HttpServer(QObject *parent = nullptr);

    // Port chosen by the OS; 0 when listening failed.
    quint16 port() const;
    QString url(const QString &path) const;
    // Serves `body` with status 200 at `path`. A delay holds the answer back that long.
    void route(const QString &path, const QByteArray &body, int delayMs = 0);
    // Answers `path` with "302 Found" pointing at `location`.
    void redirect(const QString &path, const QString &location);

private:
    void onConnection();

    struct Route {
        QByteArray body;
        int delayMs = 0;
        QByteArray location;
    };
    QTcpServer server_;
    QHash<QString, Route> routes_;
};
