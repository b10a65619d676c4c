#include "httpserver.h"

#include <QTcpSocket>
#include <QTimer>

HttpServer::HttpServer(QObject *parent) : QObject(parent)
{
    connect(&server_, &QTcpServer::newConnection, this, &HttpServer::onConnection);
    server_.listen(QHostAddress::LocalHost, 0);
}

quint16 HttpServer::port() const { return server_.serverPort(); }

QString HttpServer::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
}

void HttpServer::route(const QString &path, const QByteArray &body, int delayMs)
{
    routes_.insert(path, Route{body, delayMs, QByteArray()});
}

void HttpServer::redirect(const QString &path, const QString &location)
{
    routes_.insert(path, Route{QByteArray(), 0, location.toUtf8()});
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
            QByteArray answer;
            int delayMs = 0;
            if (routes_.contains(path)) {
                const Route &r = routes_[path];
                if (!r.location.isEmpty())
                    answer = "HTTP/1.1 302 Found\r\nLocation: " + r.location
                             + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
                else
                    answer = "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(r.body.size())
                             + "\r\nConnection: close\r\n\r\n" + r.body;
                delayMs = r.delayMs;
            } else {
                answer = "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found";
            }
            QTimer::singleShot(delayMs, socket, [socket, answer] {
                socket->write(answer);
                socket->disconnectFromHost();
            });
        });
    }
}
