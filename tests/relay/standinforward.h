#pragma once
// A stand-in for adb's port forward in front of a capture server: listens on 127.0.0.1 and
// carries every connection to the target port, both ways. The first `refuse` connections are
// closed as soon as they are accepted, as adb's forward does while nothing listens on the phone
// yet; the target never sees them.
//
// Ownership and threads: lives on the test's thread (its event loop carries the bytes); owns
// both ends of every connection it carries.
#include <QObject>
#include <QTcpServer>

class QTcpSocket;

class StandInForward : public QObject
{
    Q_OBJECT
public:
    StandInForward(quint16 target, int refuse, QObject *parent = nullptr);

    quint16 port() const { return server_.serverPort(); }
    int refused() const { return refused_; }
    int carried() const { return carried_; }

private:
    void onNewConnection();
    void carry(QTcpSocket *client);

    QTcpServer server_;
    const quint16 target_;
    int refuseLeft_;
    int refused_ = 0;
    int carried_ = 0;
};
