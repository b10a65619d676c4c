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
    // One path's answer.
    struct Answer {
        int status = 200;
        QByteArray body;
        QByteArray contentType;   // no Content-Type header when empty
        QByteArray location;      // a Location header when set
        int delayMs = 0;          // the answer is held back that long
        qint64 announced = -1;    // Content-Length; -1 for the body's size
        qint64 sent = -1;         // bytes of the body sent; -1 for all of it
        bool holdOpen = false;    // after what was sent the connection stays open and silent
    };

    explicit HttpServer(QObject *parent = nullptr);

    // Port chosen by the OS; 0 when listening failed.
    quint16 port() const;
    QString url(const QString &path) const;
    void serve(const QString &path, const Answer &answer);
    // Serves `body` with status 200 at `path`. A delay holds the answer back that long.
    void route(const QString &path, const QByteArray &body, int delayMs = 0);
    // Answers `path` with "302 Found" pointing at `location`.
    void redirect(const QString &path, const QString &location);
    // Requests that have come, by path.
    int requests(const QString &path) const { return requests_.value(path); }

private:
    void onConnection();

    QTcpServer server_;
    QHash<QString, Answer> routes_;
    QHash<QString, int> requests_;
};
