/*
 * Streams a computed sine tone to one TCP client at the speed of a real clock. start claims the
 * phone's socket name, listens on a loopback port and publishes that port under the name, at once
 * or after a delay. accept resets the stream for a new client, and a 5 ms timer then calls pump,
 * which writes the frames that have come due. m_sent is both the send position and the phase of
 * tone and bursts.
 */
#include "tools/phonesim/sndcpyapp.h"

#include "tools/phonesim/phone.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>
#include <chrono>
#include <cmath>

namespace {
qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

SndcpyApp::SndcpyApp(Phone *phone, QObject *parent) : QObject(parent), m_phone(phone), m_server(new QTcpServer(this))
{
    m_pace.setTimerType(Qt::PreciseTimer);
    m_pace.setInterval(5);
    connect(&m_pace, &QTimer::timeout, this, &SndcpyApp::pump);
    connect(m_server, &QTcpServer::newConnection, this, &SndcpyApp::accept);
}

SndcpyApp::~SndcpyApp()
{
    if (m_claimed)
        m_phone->releaseSocket(QString::fromLatin1(SocketName));
}

bool SndcpyApp::start(int delayMs)
{
    const QString name = QString::fromLatin1(SocketName);
    if (!m_phone->claimSocket(name))
        return false;
    // Set before listen, so the destructor gives the name back even if listening fails.
    m_claimed = true;
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        return false;
    const auto open = [this, name] {
        m_phone->setSocketPort(name, m_server->serverPort());
        emit m_phone->note(QStringLiteral("%1: sndcpy serves its socket").arg(m_phone->config().serial));
    };
    if (delayMs <= 0) {
        open();
        return true;
    }
    m_open.setSingleShot(true);
    connect(&m_open, &QTimer::timeout, this, open);
    m_open.start(delayMs);
    return true;
}

void SndcpyApp::setBursts(int toneMs, int periodMs)
{
    m_toneFrames = toneMs * SampleRate / 1000;
    m_periodFrames = periodMs * SampleRate / 1000;
}

void SndcpyApp::accept()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        delete m_client;
        m_client = socket;
        m_client->setParent(this);
        m_client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(m_client, &QTcpSocket::disconnected, this, [this, socket] {
            if (m_client == socket) {
                m_client = nullptr;
                m_pace.stop();
            }
            socket->deleteLater();
        });
        // Counter and clock restart together, since pump measures one against the other; the new
        // client begins at frame 0.
        m_sent = 0;
        m_onsets.clear();
        m_clock.start();
        m_pace.start();
        pump();
    }
}

void SndcpyApp::pump()
{
    if (!m_client)
        return;
    // Counted from total elapsed time rather than timer ticks, so a late tick is made up by a
    // larger chunk: 5 ms gives 240 frames, 10 ms gives 480.
    const qint64 due = m_clock.nsecsElapsed() * SampleRate / 1000000000;
    if (due <= m_sent)
        return;
    const QByteArray chunk = samples(m_sent, due - m_sent);
    const qint64 now = steadyNs();
    // next rounds m_sent up to a multiple of the period: with a period of 48000, m_sent 47900 and
    // due 48140 it is 48000, and an onset is noted.
    if (m_periodFrames > 0) {
        // A burst begins in this chunk when a period boundary lies in [m_sent, due).
        const qint64 next = (m_sent + m_periodFrames - 1) / m_periodFrames * m_periodFrames;
        if (next < due)
            m_onsets.append(now);
    }
    m_sent = due;
    m_client->write(chunk);
}

QByteArray SndcpyApp::samples(qint64 from, qint64 count)
{
    QByteArray out(static_cast<int>(count) * 4, Qt::Uninitialized);
    char *at = out.data();
    for (qint64 frame = from; frame < from + count; ++frame) {
        const bool sounding = m_periodFrames <= 0 || frame % m_periodFrames < m_toneFrames;
        // The frame number is absolute, so the wave runs on without a jump between chunks. A cycle
        // takes 48 frames; frame 12 is its peak, 0.25 * 32767 rounded to 8192.
        const double value = sounding ? ToneLevel * std::sin(2 * M_PI * ToneHz * frame / SampleRate) : 0.0;
        const auto sample = static_cast<qint16>(std::lround(value * 32767));
        qToLittleEndian(sample, at);
        qToLittleEndian(sample, at + 2);
        at += 4;
    }
    return out;
}
