#pragma once
// A broadcaster that can stop reading: its connection has a small receive window (so the
// kernel does not quietly hold megabytes for it), and while paused Qt reads nothing either.
// Lives on the test's thread.
#include <QByteArray>
#include <QTcpSocket>

class SlowReader
{
public:
    SlowReader();
    // Connects to 127.0.0.1:port; false when nothing listens there.
    bool connectTo(quint16 port);
    void pause() { socket_.setReadBufferSize(kPausedBuffer); }
    void resume();
    // Everything read so far.
    const QByteArray &received();
    bool closed() const { return socket_.state() == QAbstractSocket::UnconnectedState; }
    QTcpSocket &socket() { return socket_; }

private:
    static constexpr int kWindow = 64 * 1024;
    static constexpr int kPausedBuffer = 4096;
    QTcpSocket socket_;
    QByteArray bytes_;
};
