#pragma once
// A small capture-server peer for the relay tests: listens on 127.0.0.1, takes the first
// connection as video, with sound the next one as audio, and the last one as control. Of the
// bytes it was given for the video connection it writes the first (the leading byte) as soon as
// video is there, the rest once control is there too. What arrives on the control connection
// is kept; a reset
// request there (RESET_VIDEO) can be answered with chosen bytes. Lives on the test's thread (its event loop runs while the
// test waits). Owns its connections.
#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

class FakeCaptureServer : public QObject
{
    Q_OBJECT
public:
    enum class After { StayOpen, Close };

    explicit FakeCaptureServer(QObject *parent = nullptr);

    quint16 port() const { return server_.serverPort(); }
    // The first `count` connections are closed as soon as they are accepted, as adb's
    // tunnel does while nothing listens on the phone.
    void setRejectFirst(int count) { rejectLeft_ = count; }
    // What is written once video and control are connected, and what happens after.
    void setScript(const QByteArray &bytes, After after, int pieceSize = 0);
    // Writes the last bytes of the script only `delayMs` after the rest. With sound, sound
    // frames go out meanwhile at the repeat interval, as a phone's sound runs while its encoder
    // has yet to give its first key frame; the tail is then whole packets, timed as they go out.
    void setLateTail(int bytes, int delayMs);
    // Writes `packet` every `intervalMs` once the script is out, until the video connection
    // closes or stopRepeat().
    void setRepeat(const QByteArray &packet, int intervalMs);
    void stopRepeat() { repeatTimer_.stop(); }
    int repeatsSent() const { return repeatsSent_; }
    // With sound: `start` goes out on the audio connection once it is there, and every repeat
    // also sends `frame` as a sound packet. Repeats and reset answers then carry presentation
    // times, the time since the script (but a late tail) went out, as a phone's clock gives them.
    void setSound(const QByteArray &start, const QByteArray &frame);
    // Written on the video connection whenever a RESET_VIDEO message arrives.
    void setResetAnswer(const QByteArray &bytes) { resetAnswer_ = bytes; }
    const QByteArray &controlReceived() const { return controlReceived_; }
    void closeVideo();

    int connectionCount() const { return connections_; }
    bool videoOpen() const { return video_ && video_->state() == QAbstractSocket::ConnectedState; }

signals:
    void scriptSent();

private:
    void onNewConnection();
    void writeLeadingByte();
    void writeNextPiece();
    void scriptDone();
    void onControlData();
    // `packets` as sent now: restamped with the time since the script went out, with sound.
    QByteArray timed(const QByteArray &packets) const;

    QTcpServer server_;
    QPointer<QTcpSocket> video_;
    QPointer<QTcpSocket> audio_;
    QPointer<QTcpSocket> control_;
    QByteArray soundStart_;
    QByteArray soundFrame_;
    QElapsedTimer clock_;
    QByteArray script_;
    int pieceSize_ = 0;
    int written_ = 0;
    After after_ = After::StayOpen;
    int lateTail_ = 0;
    int lateDelayMs_ = 0;
    QByteArray repeat_;
    QTimer repeatTimer_;
    int repeatsSent_ = 0;
    bool scriptDone_ = false;
    QByteArray resetAnswer_;
    QByteArray controlReceived_;
    int rejectLeft_ = 0;
    int connections_ = 0;
};
