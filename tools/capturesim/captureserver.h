#pragma once
// Stands in for the phone's scrcpy 3.0.2 capture server in forward-tunnel mode with control
// on: accepts the video connection (and writes the leading byte), with audio on the audio
// connection, then the control connection, then writes the 64-byte device name, the 12-byte
// codec block and the packets of a clip, each behind its 12-byte header. With audio it writes
// the audio codec id on the audio connection and, when it captures, the AAC clip's
// configuration and frames at real-time pace, their times on the video's clock (looped as
// long as the video goes on). On the control connection it understands
// RESET_VIDEO (a single byte, 17): the clip starts over with its configuration packet and key
// frame, as the phone's encoder restarts. Faults can be injected on demand.
//
// Ownership and threads: the server lives on one thread with an event loop and does all its
// work there; it owns the connections it serves. It serves one client session and emits
// finished() once the client has closed the video connection (or a fault closed it).
#include "tools/capturesim/adtssplitter.h"
#include "tools/capturesim/h264splitter.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QIODevice;
class QTcpServer;

enum class CaptureFault {
    None,
    CloseMidStream, // close both connections after some frames
    Stall,          // keep the connections open but send nothing more after some frames
    SplitHeader,    // device header and every packet header reach the socket in pieces
    ShortHeader,    // only part of the device header, then silence
    Oversized,      // one packet larger than a 2 MiB receive buffer after some frames
    Garbage,        // random bytes instead of a packet after some frames, then close
    NoCodecHeader,  // the device name, then close: the capture could not start
};

// What the server answers on the audio connection (audio=true), as the codec id it sends first.
enum class AudioAnswer {
    Off,         // audio=false: no audio connection
    Aac,         // "aac": the clip's sound follows
    Unsupported, // 0: the phone cannot capture sound (Android 10 or older); video goes on
    Error,       // 1: configuration error; nothing follows
};

struct CaptureServerOptions {
    QString deviceName = QStringLiteral("Tavimo Simulated Phone");
    QSize size;              // codec-block size; invalid: taken from the clip's first SPS
    double fps = 60;         // pacing and presentation times
    bool fast = false;       // as fast as the client reads, for benchmarks
    int loops = 1;           // times the clip is played
    bool stamp = false;      // put the send time into every frame (see stampSei)
    bool control = true;     // expect the control connection after the video one
    bool raw = false;        // bare Annex-B stream on one connection: no byte, headers or control
    CaptureFault fault = CaptureFault::None;
    int faultAfter = -1;     // frames sent before the fault; -1: half the clip
    AudioAnswer audio = AudioAnswer::Off;
};

class CaptureServer : public QObject
{
    Q_OBJECT
public:
    CaptureServer(QVector<StreamPacket> packets, const CaptureServerOptions &options,
                  QObject *parent = nullptr);
    // The sound sent when options.audio is Aac; set before the client connects.
    void setAudioClip(AacClip clip) { m_audioClip = std::move(clip); }

    // Listens on its own TCP server; the port is then port().
    bool listen(const QHostAddress &address = QHostAddress::LocalHost, quint16 port = 0);
    quint16 port() const;
    // Serves the connections of a server the caller owns.
    void serve(QTcpServer *server);
    // Serves one connection handed over by whatever carries it (a tunnel, a test); the first
    // is the video connection, then the audio connection (with audio on), then the control
    // connection; later ones are closed. Takes ownership.
    void serveConnection(QIODevice *connection);

    static CaptureFault faultFromName(const QString &name, bool *ok);
    static AudioAnswer audioAnswerFromName(const QString &name, bool *ok);
    // The SEI unit that --stamp puts in front of every frame: user data unregistered with our
    // UUID and the send time as 16 hex digits of std::chrono::steady_clock nanoseconds.
    static QByteArray stampSei(qint64 nanoseconds);
    static const QByteArray &stampUuid();

    // Ends the session as the phone's server does when its capture ends: what is queued goes
    // out, then the connections close.
    void hangUp();

signals:
    // Every connection of the session is there; the headers go out now.
    void sessionStarted();
    void finished();
    // A RESET_VIDEO message arrived and the clip starts over.
    void videoReset();

private:
    void startStream();
    void onControlBytes();
    void resetVideo();
    void writeHeaders();
    void pump();
    void sendPacket();
    void sendFault();
    void pumpAudio();
    void write(const QByteArray &bytes);
    void closeConnections();
    void finish();
    QByteArray wirePacket(const StreamPacket &packet, qint64 pts) const;
    const StreamPacket &current() const { return m_packets.at(m_index); }

    QVector<StreamPacket> m_packets;
    CaptureServerOptions m_options;
    QTcpServer *m_ownServer = nullptr;
    QPointer<QIODevice> m_video;
    QPointer<QIODevice> m_audio;
    QPointer<QIODevice> m_control;
    QTimer m_timer;
    QTimer m_audioTimer;
    AacClip m_audioClip;
    qint64 m_audioSent = 0; // AAC frames sent
    QElapsedTimer m_clock;
    int m_index = 0;        // next packet of the clip
    int m_loop = 0;
    qint64 m_framesSent = 0;
    qint64 m_frameCount = 0; // frames per loop
    bool m_streaming = false;
    bool m_faultDone = false;
    bool m_waitingRest = false; // a split header's second part is still to go
    bool m_finished = false;
    bool m_pumping = false;
    QByteArray m_lastConfig;
};
