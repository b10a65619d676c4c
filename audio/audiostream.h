#pragma once
// One playback: connects to the phone's forwarded audio port and writes every burst it
// receives, in one write of whole sample frames, into the default output device. What the sink does not take is
// dropped, never queued, so a slow sink cannot build up delay. Without a usable sink the
// bytes are read and thrown away, so nothing piles up in the socket.
// The phone's audio app opens its socket a moment after it is started, and until then adb's
// forward accepts a connection and closes it: a refused connection or an end of stream before
// the first bytes means "not ready yet", and the connection is tried again until
// ConnectWindowMs has passed (then connectFailed). After the first bytes, started(); a
// connection that closes after that has lost the phone's sound: ended().
// Lives on the forwarder's socket thread and owns its socket and sink there: the sink is
// written only from the thread it was made on. Deleted when that thread finishes.
#include <QByteArray>
#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>

class QAudioOutput;
class QIODevice;
class QTcpSocket;

class AudioStream : public QObject
{
    Q_OBJECT
public:
    AudioStream() = default;
    ~AudioStream() override;

    static constexpr int ConnectWindowMs = 10000;
    static constexpr int RetryMs = 250;

    void connectTo(int port);

signals:
    void connectFailed(int port);
    // The first sound bytes have come.
    void started();
    // The sound stopped after it had come: the connection closed.
    void ended(int port);

private:
    void attempt();
    void closed();
    void openSink();
    void transfer();

    QAudioOutput *m_sink = nullptr;
    QPointer<QIODevice> m_sinkDevice;
    QTcpSocket *m_socket = nullptr;
    QByteArray m_buffer;
    int m_carry = 0; // bytes of a cut frame at the front of m_buffer
    int m_port = 0;
    int m_attempts = 0;
    bool m_started = false;
    QDeadlineTimer m_deadline;
};
