#pragma once
// The sndcpy app on the simulated phone, once started: it serves the phone's sound on the
// local socket "sndcpy" as raw PCM, 48000 Hz, 2 channels, 16-bit signed little-endian, at
// real-time pace from the moment a client connects. The sound is a known sine tone; in
// burst mode it is the tone for toneMs out of every periodMs and silence in between, and
// the moment each burst's first sample is handed to the socket is noted (steady clock), so
// a listener can measure how late the burst arrives.
// Owned by the phone's app registry; lives on the phone's thread. One client at a time: a
// new connection replaces the old one.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QVector>

class Phone;
class QTcpServer;
class QTcpSocket;

class SndcpyApp : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *SocketName = "sndcpy";
    static constexpr int SampleRate = 48000;
    static constexpr double ToneHz = 1000.0;
    // Peak level, as a share of full scale (-12 dBFS).
    static constexpr double ToneLevel = 0.25;

    SndcpyApp(Phone *phone, QObject *parent = nullptr);
    ~SndcpyApp() override;

    // False when the socket name is taken or nothing can listen. The socket is served from
    // delayMs on; until then the name is held but nothing listens.
    bool start(int delayMs = 0);
    // The phone is going away: its socket table is no longer there to be released from.
    void phoneGone() { m_claimed = false; }
    // periodMs 0: a continuous tone (the default).
    void setBursts(int toneMs, int periodMs);
    // Steady-clock nanoseconds at which each burst began to leave, since the last connection.
    QVector<qint64> burstOnsets() const { return m_onsets; }

private:
    void accept();
    void pump();
    QByteArray samples(qint64 from, qint64 count);

    Phone *m_phone;
    QTcpServer *m_server;
    QTcpSocket *m_client = nullptr;
    QTimer m_pace;
    QTimer m_open;
    QElapsedTimer m_clock;
    qint64 m_sent = 0; // frames
    int m_toneFrames = 0;
    int m_periodFrames = 0;
    QVector<qint64> m_onsets;
    bool m_claimed = false;
};
