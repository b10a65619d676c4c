#pragma once
// One playback: connects to the phone's forwarded audio port and writes every burst it
// receives, in one write of whole sample frames, into the default output device. What the sink does not take is
// dropped, never queued, so a slow sink cannot build up delay. Without a usable sink the
// bytes are read and thrown away, so nothing piles up in the socket.
// Lives on the forwarder's socket thread and owns its socket and sink there: the sink is
// written only from the thread it was made on. Deleted when that thread finishes.
#include <QByteArray>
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

    void connectTo(int port);

signals:
    void connectFailed(int port);

private:
    void openSink();
    void transfer();

    QAudioOutput *m_sink = nullptr;
    QPointer<QIODevice> m_sinkDevice;
    QTcpSocket *m_socket = nullptr;
    QByteArray m_buffer;
    int m_carry = 0; // bytes of a cut frame at the front of m_buffer
};
