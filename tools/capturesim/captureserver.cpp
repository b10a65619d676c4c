/*
 * Plays a clip to one client from a single event loop. serveConnection() gives each incoming
 * connection its role by order of arrival, and the last one expected triggers the headers and
 * starts the shared clock. From then on pump() sends video, driven by its timer and by
 * bytesWritten, and pumpAudio() sends sound on a timer of its own. Both work out what is due from
 * a count of frames sent, so delays do not add up. m_streaming gates both pumps, and every ending
 * leads to finish(), which runs once.
 */
#include "tools/capturesim/captureserver.h"

#include <QAbstractSocket>
#include <QHash>
#include <QRandomGenerator>
#include <QScopedValueRollback>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>

#include <algorithm>
#include <chrono>

namespace {

const char kLeadingByte = 0;
constexpr int kNameLength = 64;
constexpr quint32 kCodecH264 = 0x68323634; // "h264"
// The two top bits of the 64-bit time word in front of a packet are flags, so a presentation time
// has to stay below 2^62.
constexpr quint64 kConfigFlag = quint64(1) << 63;
constexpr quint64 kKeyFrameFlag = quint64(1) << 62;
// This much is kept queued in the socket at most: enough that a fast client never waits on us.
constexpr qint64 kHighWater = 4 * 1024 * 1024;
// Larger than any relay's 2 MiB receive buffer.
constexpr int kOversizedPayload = 0x200000 + 0x80000;
constexpr int kGarbageBytes = 4096;
constexpr char kResetVideo = 17;
constexpr quint32 kCodecAac = 0x00616163; // "aac"
constexpr quint32 kAudioUnsupported = 0;
constexpr quint32 kAudioError = 1;
constexpr int kShortHeaderBytes = 40;
constexpr int kSplitGapMs = 2;
constexpr int kDeviceHeaderPieceGapMs = 30;

QByteArray bigEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray bigEndian64(quint64 value)
{
    QByteArray bytes(8, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// Whoever reads a stamp has to compare it with this same clock, as its zero point is arbitrary and
// unrelated to the time of day.
qint64 steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

CaptureServer::CaptureServer(QVector<StreamPacket> packets, const CaptureServerOptions &options,
                             QObject *parent)
    : QObject(parent), m_packets(std::move(packets)), m_options(options)
{
    // Configuration packets are not frames: a clip of 1 configuration and 120 frames counts 120,
    // so the default fault comes after 60.
    for (const StreamPacket &packet : m_packets)
        m_frameCount += packet.config ? 0 : 1;
    if (m_options.faultAfter < 0)
        m_options.faultAfter = int(m_frameCount / 2);
    if (m_options.fps <= 0)
        m_options.fps = 60;
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &CaptureServer::pump);
    m_audioTimer.setSingleShot(true);
    m_audioTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_audioTimer, &QTimer::timeout, this, &CaptureServer::pumpAudio);
}

bool CaptureServer::listen(const QHostAddress &address, quint16 port)
{
    // The server is created and connected once, so a repeated call does not serve each connection
    // twice.
    if (!m_ownServer) {
        m_ownServer = new QTcpServer(this);
        serve(m_ownServer);
    }
    return m_ownServer->listen(address, port);
}

quint16 CaptureServer::port() const { return m_ownServer ? m_ownServer->serverPort() : 0; }

void CaptureServer::serve(QTcpServer *server)
{
    connect(server, &QTcpServer::newConnection, this, [this, server] {
        while (server->hasPendingConnections())
            serveConnection(server->nextPendingConnection());
    });
}

void CaptureServer::serveConnection(QIODevice *connection)
{
    connection->setParent(this);
    const bool audio = !m_options.raw && m_options.audio != AudioAnswer::Off;
    // Raw mode takes one connection only. Once the session has finished everything is refused, so
    // a CaptureServer cannot be used for a second client.
    const bool wanted = !m_finished
                        && (!m_video || (audio && !m_audio) || (!m_options.raw && m_options.control && !m_control));
    if (!wanted) {
        connection->close();
        connection->deleteLater();
        return;
    }
    if (!m_video) {
        // The client never sends video data.
        connect(connection, &QIODevice::readyRead, connection, [connection] { connection->readAll(); });
        // The session ends with the video connection: closed by the client, or by us once
        // everything queued has gone out.
        if (auto *socket = qobject_cast<QAbstractSocket *>(connection)) {
            connect(socket, &QAbstractSocket::disconnected, this, &CaptureServer::finish);
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        } else {
            connect(connection, &QIODevice::readChannelFinished, this, &CaptureServer::finish);
            connect(connection, &QIODevice::aboutToClose, this, &CaptureServer::finish);
        }
        // Has to be set before the leading byte is written, because write() does nothing without
        // m_video.
        m_video = connection;
        // Room in the send queue resumes a pump() that stopped at the high-water mark. Until
        // m_streaming is set these calls send nothing.
        connect(connection, &QIODevice::bytesWritten, this, &CaptureServer::pump);
        if (m_options.raw) {
            startStream();
            return;
        }
        write(QByteArray(1, kLeadingByte));
        // The stream starts with the last connection expected: here with neither audio nor
        // control, on the audio connection when control is off, otherwise on the control
        // connection.
        if (!m_options.control && !audio)
            startStream();
        return;
    }
    if (audio && !m_audio) {
        m_audio = connection;
        // Nothing the client sends on it means anything.
        connect(connection, &QIODevice::readyRead, connection, [connection] { connection->readAll(); });
        if (!m_options.control)
            startStream();
        return;
    }
    m_control = connection;
    connect(connection, &QIODevice::readyRead, this, &CaptureServer::onControlBytes);
    startStream();
}

void CaptureServer::onControlBytes()
{
    // RESET_VIDEO is the one message a relay sends; the other control messages (input
    // events, clipboard) carry no meaning for a simulated screen and are dropped unparsed.
    const QByteArray bytes = m_control->readAll();
    // Several requests that arrive in one read cause a single restart.
    if (bytes.contains(char(kResetVideo)))
        resetVideo();
}

// Ignored before the stream starts and after it stops. m_loop and m_framesSent are left alone, so
// presentation times keep rising and the restarted pass still counts as the same loop. If a split
// packet is half sent, pump() returns at once and its second part goes out first.
void CaptureServer::resetVideo()
{
    if (!m_streaming || m_packets.isEmpty())
        return;
    // A new encoding session: its configuration goes out even when unchanged, then the
    // clip's first key frame. Times and pacing go on.
    m_index = 0;
    // Without this, sendPacket() would drop the configuration as a repeat of the last one.
    m_lastConfig.clear();
    emit videoReset();
    pump();
}

// An unknown name gives Off with *ok false; Off itself has no name here. ok must not be null.
AudioAnswer CaptureServer::audioAnswerFromName(const QString &name, bool *ok)
{
    static const QHash<QString, AudioAnswer> kAnswers = {
        {QStringLiteral("aac"), AudioAnswer::Aac},
        {QStringLiteral("none"), AudioAnswer::Unsupported},
        {QStringLiteral("error"), AudioAnswer::Error},
    };
    *ok = kAnswers.contains(name);
    return kAnswers.value(name, AudioAnswer::Off);
}

// An unknown name also gives None, so only *ok tells it from "none". ok must not be null.
CaptureFault CaptureServer::faultFromName(const QString &name, bool *ok)
{
    static const QHash<QString, CaptureFault> kFaults = {
        {QStringLiteral("none"), CaptureFault::None},
        {QStringLiteral("close-mid-stream"), CaptureFault::CloseMidStream},
        {QStringLiteral("stall"), CaptureFault::Stall},
        {QStringLiteral("split-header"), CaptureFault::SplitHeader},
        {QStringLiteral("short-header"), CaptureFault::ShortHeader},
        {QStringLiteral("oversized"), CaptureFault::Oversized},
        {QStringLiteral("garbage"), CaptureFault::Garbage},
        {QStringLiteral("no-codec-header"), CaptureFault::NoCodecHeader},
    };
    *ok = kFaults.contains(name);
    return kFaults.value(name, CaptureFault::None);
}

const QByteArray &CaptureServer::stampUuid()
{
    // Any 16 bytes without two zero bytes in a row, so no emulation prevention is needed.
    static const QByteArray kUuid = QByteArray::fromHex("7461766d2d73746d702d8a61c3e5f1b7");
    return kUuid;
}

// The time is written as hex text, 255 as 00000000000000ff, so it never holds a zero byte that
// could need emulation prevention. The unit is 40 bytes long: 5 for start code and header, type,
// size, 32 of content and the trailing byte.
QByteArray CaptureServer::stampSei(qint64 nanoseconds)
{
    const QByteArray digits = QByteArray::number(nanoseconds, 16).rightJustified(16, '0');
    QByteArray sei = QByteArray::fromHex("0000000106"); // start code, SEI
    sei += char(5);                                       // user data unregistered
    // 16 + 16 = 32. The size fits one byte only while the content stays below 255 bytes.
    sei += char(stampUuid().size() + digits.size());
    sei += stampUuid();
    sei += digits;
    sei += char(0x80); // rbsp trailing bits
    return sei;
}

void CaptureServer::startStream()
{
    // Raw mode skips the headers, and with them sessionStarted() and the faults that act on the
    // device header.
    if (m_options.raw) {
        m_streaming = true;
        m_clock.start();
        pump();
        return;
    }
    writeHeaders();
}

void CaptureServer::writeHeaders()
{
    QSize size = m_options.size;
    for (int i = 0; !size.isValid() && i < m_packets.size(); ++i)
        size = m_packets.at(i).size;
    // Cut to 63 bytes so that at least one zero byte ends the name. With the 12-byte codec block
    // the header comes to 76 bytes.
    QByteArray header = m_options.deviceName.toUtf8().left(kNameLength - 1);
    header.append(QByteArray(kNameLength - header.size(), '\0'));
    header += bigEndian32(kCodecH264);
    header += bigEndian32(quint32(size.width()));
    header += bigEndian32(quint32(size.height()));

    // Starts the clock for sound and picture together, so both count their times from the same
    // zero. It must run only after the whole header is written, or packets would land inside it.
    const auto begin = [this] {
        m_streaming = true;
        m_clock.start();
        if (m_audio) {
            // The codec id first, then (when it captures) the configuration and the frames.
            const quint32 id = m_options.audio == AudioAnswer::Aac && !m_audioClip.frames.isEmpty() ? kCodecAac
                               : m_options.audio == AudioAnswer::Error                              ? kAudioError
                                                                                                   : kAudioUnsupported;
            m_audio->write(bigEndian32(id));
            if (id == kCodecAac)
                m_audio->write(bigEndian64(kConfigFlag) + bigEndian32(quint32(m_audioClip.config.size()))
                               + m_audioClip.config);
            if (auto *socket = qobject_cast<QAbstractSocket *>(m_audio.data()))
                socket->flush();
            if (id == kCodecAac)
                pumpAudio();
        }
        pump();
    };
    emit sessionStarted();
    switch (m_options.fault) {
    case CaptureFault::ShortHeader:
        // begin() is not called, so m_streaming stays false and the connections stay open and
        // silent.
        write(header.left(kShortHeaderBytes));
        return;
    case CaptureFault::NoCodecHeader:
        write(header.left(kNameLength));
        closeConnections();
        return;
    case CaptureFault::SplitHeader:
        // Three pieces, far enough apart that a reader sees them in separate reads.
        write(header.left(10));
        QTimer::singleShot(kDeviceHeaderPieceGapMs, this, [this, header] { write(header.mid(10, 50)); });
        // The pieces are 10, 50 and 16 bytes; the last holds the end of the name and the codec
        // block. The lambdas copy the header because this function has returned by the time they
        // run.
        QTimer::singleShot(2 * kDeviceHeaderPieceGapMs, this, [this, header, begin] {
            write(header.mid(60));
            begin();
        });
        return;
    default:
        write(header);
        begin();
    }
}

// Sends packets until something makes it wait: a full queue, a frame not yet due, or the second
// part of a split packet. Each of these calls pump() again later, through bytesWritten, m_timer or
// the split timer.
void CaptureServer::pump()
{
    // A flush inside write() reports bytes written at once; the outer pump goes on by itself.
    if (m_pumping)
        return;
    const QScopedValueRollback<bool> pumping(m_pumping, true);
    while (!m_finished && m_streaming && !m_waitingRest) {
        if (m_loop >= m_options.loops || m_packets.isEmpty()) {
            // The clip is over: the phone's encoder would go on, we hang up.
            m_streaming = false;
            closeConnections();
            return;
        }
        const bool frameNext = !current().config;
        // Checked before the frame goes out: with faultAfter 60, 60 frames are sent and the fault
        // takes the place of the 61st. m_framesSent runs on across loops, so the fault can fall in
        // a later one.
        if (frameNext && !m_faultDone && m_framesSent == m_options.faultAfter) {
            sendFault();
            continue;
        }
        // A client that does not keep up holds us back, as a blocking write holds back the
        // phone's server; bytesWritten brings us back.
        if (m_video->bytesToWrite() >= kHighWater)
            return;
        // Only frames are paced; a configuration packet goes out right after the frame before it.
        // At 60 fps frame 30 is due at 500 ms, and a late frame is sent at once, so the stream
        // catches up.
        if (!m_options.fast && frameNext) {
            const qint64 due = qint64(double(m_framesSent) * 1e9 / m_options.fps);
            const qint64 wait = due - m_clock.nsecsElapsed();
            if (wait > 0) {
                // Rounded up to whole milliseconds so the timer does not fire before the frame is
                // due: 16666666 ns becomes 17 ms.
                m_timer.start(int((wait + 999999) / 1000000));
                return;
            }
        }
        sendPacket();
    }
}

// Sends every frame already due in one write, then sleeps until the next. At 48000 Hz a frame
// lasts 21333.3 µs, so frame 3 is due at 64000 µs. Once m_streaming is false it returns without
// restarting its timer, which ends the sound.
void CaptureServer::pumpAudio()
{
    if (m_finished || !m_streaming || !m_audio)
        return;
    const int frames = m_audioClip.frames.size();
    const double frameUs = 1e6 * AacClip::kSamplesPerFrame / m_audioClip.sampleRate;
    QByteArray bytes;
    qint64 due = 0;
    for (;;) {
        due = qint64(double(m_audioSent) * frameUs);
        if (due > m_clock.nsecsElapsed() / 1000)
            break;
        // The clip repeats by remainder while m_audioSent keeps growing, so times go on rising
        // across repeats.
        const QByteArray &frame = m_audioClip.frames.at(int(m_audioSent % frames));
        bytes += bigEndian64(quint64(due)) + bigEndian32(quint32(frame.size())) + frame;
        ++m_audioSent;
    }
    if (!bytes.isEmpty()) {
        m_audio->write(bytes);
        if (auto *socket = qobject_cast<QAbstractSocket *>(m_audio.data()))
            socket->flush();
    }
    // due now belongs to the first frame not sent. The wait is rounded up, 21333 µs to 22 ms, and
    // is at least 1 ms.
    m_audioTimer.start(int(std::max<qint64>(1, (due - m_clock.nsecsElapsed() / 1000 + 999) / 1000)));
}

void CaptureServer::sendPacket()
{
    const StreamPacket &packet = current();
    // A clip played again does not resend an unchanged configuration; its packet is passed over
    // without a write.
    const bool skip = packet.config && packet.payload == m_lastConfig;
    if (packet.config)
        m_lastConfig = packet.payload;
    QByteArray bytes;
    if (!skip) {
        // Microseconds, from the frames sent before this one: frame 30 at 60 fps gets 500000.
        const qint64 pts = qint64(double(m_framesSent) * 1e6 / m_options.fps);
        bytes = wirePacket(packet, pts);
    }
    if (!packet.config)
        ++m_framesSent;
    if (++m_index == m_packets.size()) {
        m_index = 0;
        ++m_loop;
    }
    if (bytes.isEmpty())
        return;
    if (m_options.fault == CaptureFault::SplitHeader && !m_options.raw) {
        // The 12-byte header reaches the socket in two writes, a moment apart.
        m_waitingRest = true;
        write(bytes.left(5));
        QTimer::singleShot(kSplitGapMs, this, [this, rest = bytes.mid(5)] {
            m_waitingRest = false;
            write(rest);
            pump();
        });
        return;
    }
    write(bytes);
}

// The size field covers the stamp as well: a 1000-byte frame with its 40-byte stamp is announced
// as 1040. A configuration packet carries its flag and no time, and a key frame at 500000 µs gets
// the word 0x400000000007A120.
QByteArray CaptureServer::wirePacket(const StreamPacket &packet, qint64 pts) const
{
    QByteArray payload;
    if (m_options.stamp && !packet.config)
        payload = stampSei(steadyNanoseconds());
    payload += packet.payload;
    if (m_options.raw)
        return payload;
    quint64 word = packet.config ? kConfigFlag : quint64(pts);
    if (packet.keyFrame)
        word |= kKeyFrameFlag;
    return bigEndian64(word) + bigEndian32(quint32(payload.size())) + payload;
}

// Runs once per session. It does not advance m_index, so after Oversized, or with no fault set,
// the stream goes on with the frame that was next.
void CaptureServer::sendFault()
{
    m_faultDone = true;
    switch (m_options.fault) {
    case CaptureFault::CloseMidStream:
        m_streaming = false;
        closeConnections();
        return;
    case CaptureFault::Stall:
        m_streaming = false;
        return;
    case CaptureFault::Oversized: {
        // A filler-data unit: a decoder given it would skip it.
        QByteArray payload = QByteArray::fromHex("000000010c");
        // The 5 bytes in front and the closing byte are taken off the fill, which makes the
        // payload exactly kOversizedPayload bytes.
        payload.append(QByteArray(kOversizedPayload - payload.size() - 1, char(0xff)));
        payload.append(char(0x80));
        write(m_options.raw ? payload : bigEndian64(0) + bigEndian32(quint32(payload.size())) + payload);
        return;
    }
    case CaptureFault::Garbage: {
        // The fixed seed gives the same bytes on each run.
        QRandomGenerator random(20250302);
        QByteArray bytes(kGarbageBytes, '\0');
        random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), kGarbageBytes / 4);
        write(bytes);
        m_streaming = false;
        closeConnections();
        return;
    }
    default:
        return;
    }
}

void CaptureServer::write(const QByteArray &bytes)
{
    if (!m_video)
        return;
    m_video->write(bytes);
    // Paced frames and split pieces go out now; in fast mode the event loop batches them.
    if (!m_options.fast || m_options.fault == CaptureFault::SplitHeader) {
        if (auto *socket = qobject_cast<QAbstractSocket *>(m_video.data()))
            socket->flush();
    }
}

// Works on a stalled session too. Before any video connection exists it finishes the session at
// once, and later connections are refused.
void CaptureServer::hangUp()
{
    m_streaming = false;
    closeConnections();
}

void CaptureServer::closeConnections()
{
    // The control connection is closed by finish(), once the video has gone out.
    if (auto *socket = qobject_cast<QAbstractSocket *>(m_video.data()))
        socket->disconnectFromHost(); // after what is queued has been written
    else
        finish();
}

void CaptureServer::finish()
{
    if (m_finished)
        return;
    // Set before the connections are closed, because closing them emits signals that lead back
    // here.
    m_finished = true;
    m_streaming = false;
    m_timer.stop();
    m_audioTimer.stop();
    for (QIODevice *connection : {m_video.data(), m_audio.data(), m_control.data()}) {
        if (auto *socket = qobject_cast<QAbstractSocket *>(connection))
            socket->disconnectFromHost();
        else if (connection)
            connection->close();
    }
    emit finished();
}
