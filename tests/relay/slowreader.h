#pragma once
// A broadcaster that can stop reading: its connection has a small receive window (so the
// kernel does not quietly hold megabytes for it), and while paused Qt reads nothing either;
// it can also read on at a trickle.
// Lives on the test's thread.
#include <QByteArray>
#include <QTcpSocket>
#include <QTimer>

class SlowReader
{
public:
    SlowReader();
    // Connects to 127.0.0.1:port; false when nothing listens there.
    bool connectTo(quint16 port);
    void pause() { socket_.setReadBufferSize(kPausedBuffer); }
    // Reads on, slowly: at most kTrickleBytes every kTrickleMs, so it never stops long enough to
    // count as paused, but takes far less than a phone sends.
    void trickle();
    void resume();
    // Everything read so far.
    const QByteArray &received();
    bool closed() const { return socket_.state() == QAbstractSocket::UnconnectedState; }
    QTcpSocket &socket() { return socket_; }

private:
    static constexpr int kWindow = 64 * 1024;
    static constexpr int kPausedBuffer = 4096;
    static constexpr int kTrickleBytes = 32 * 1024;
    static constexpr int kTrickleMs = 10;
    QTcpSocket socket_;
    QTimer trickle_;
    QByteArray bytes_;
};
