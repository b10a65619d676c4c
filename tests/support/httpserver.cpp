/*
 * Answers each test request from a table of canned answers: the connection handler reads the
 * request line, counts its path, copies that path's answer and writes it after the answer's delay.
 * The table is read when a request arrives, so an answer must be registered before the client asks
 * for it.
 */
#include "httpserver.h"

#include <QTcpSocket>
#include <QTimer>

namespace {
QByteArray reasonOf(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    default:
        return "Status";
    }
}

QByteArray render(const HttpServer::Answer &a)
{
    // The two lengths are independent, so an answer can break off early: a 10-byte body with sent
    // 4 still announces 10, and the client waits for 6 bytes that do not come.
    const QByteArray body = a.sent < 0 ? a.body : a.body.left(a.sent);
    QByteArray head = "HTTP/1.1 " + QByteArray::number(a.status) + ' ' + reasonOf(a.status) + "\r\n";
    if (!a.location.isEmpty())
        head += "Location: " + a.location + "\r\n";
    if (!a.contentType.isEmpty())
        head += "Content-Type: " + a.contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(a.announced < 0 ? a.body.size() : a.announced) + "\r\n";
    head += "Connection: close\r\n\r\n";
    return head + body;
}
} // namespace

HttpServer::HttpServer(QObject *parent) : QObject(parent)
{
    connect(&server_, &QTcpServer::newConnection, this, &HttpServer::onConnection);
    server_.listen(QHostAddress::LocalHost, 0);
}

quint16 HttpServer::port() const { return server_.serverPort(); }

QString HttpServer::url(const QString &path) const
{
    // The path goes in last, so a "%1" inside it is not taken for a place marker.
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
}

void HttpServer::serve(const QString &path, const Answer &answer) { routes_.insert(path, answer); }

void HttpServer::route(const QString &path, const QByteArray &body, int delayMs)
{
    Answer answer;
    answer.body = body;
    answer.delayMs = delayMs;
    serve(path, answer);
}

void HttpServer::redirect(const QString &path, const QString &location)
{
    Answer answer;
    answer.status = 302;
    answer.location = location.toUtf8();
    serve(path, answer);
}

void HttpServer::onConnection()
{
    while (QTcpSocket *socket = server_.nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            if (!socket->canReadLine())
                return;
            const QList<QByteArray> request = socket->readLine().split(' ');
            const QString path = request.value(1);
            ++requests_[path];
            Answer answer;
            if (routes_.contains(path)) {
                answer = routes_[path];
            } else {
                answer.status = 404;
                answer.body = "not found";
            }
            // The socket is the timer's context: a client that leaves during the delay cancels the
            // answer. The answer is captured by value, so later table changes do not touch it.
            QTimer::singleShot(answer.delayMs, socket, [socket, answer] {
                socket->write(render(answer));
                if (!answer.holdOpen)
                    socket->disconnectFromHost();
            });
        });
    }
}
