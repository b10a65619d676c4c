/*
 * Retries a local TCP connection until sound comes, then feeds that sound to the audio sink.
 * connectTo() opens the sink once and starts the clock; attempt() makes a fresh socket each time,
 * and closed() decides from m_started and m_deadline whether to report or try again. transfer()
 * sets m_started at the first bytes, which ends the retrying.
 */
#include "audio/audiostream.h"

#include "audio/audioformat.h"

#include <QAudioDeviceInfo>
#include <QAudioOutput>
#include <QDebug>
#include <QHostAddress>
#include <QMetaEnum>
#include <QTcpSocket>
#include <QTimer>
#include <cstring>

namespace {
template<typename E>
const char *name(E value)
{
    return QMetaEnum::fromType<E>().valueToKey(value);
}
} // namespace

AudioStream::~AudioStream()
{
    if (m_sink)
        m_sink->stop();
}

void AudioStream::openSink()
{
    const QAudioFormat format = audioformat::pcmFormat();
    const QAudioDeviceInfo device = QAudioDeviceInfo::defaultOutputDevice();
    if (device.isNull() || !device.isFormatSupported(format)) {
        qWarning() << "AudioOutput::audio format not supported, cannot play audio.";
        return;
    }
    m_sink = new QAudioOutput(device, format, this);
    connect(m_sink, &QAudioOutput::stateChanged, this,
            [](QAudio::State state) { qInfo() << "AudioOutput::audio state changed:" << state; });
    // Has to come before start(), after which Qt ignores a new size.
    m_sink->setBufferSize(audioformat::SinkBufferBytes);
    m_sinkDevice = m_sink->start();
}

void AudioStream::connectTo(int port)
{
    openSink();
    m_port = port;
    m_deadline.setRemainingTime(ConnectWindowMs);
    attempt();
}

void AudioStream::attempt()
{
    // The old socket's signals are cut off before it is dropped, so that only the current one can
    // reach closed() and schedule a retry.
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->deleteLater();
    }
    ++m_attempts;
    m_socket = new QTcpSocket(this);
    connect(m_socket, &QTcpSocket::readyRead, this, &AudioStream::transfer);
    connect(m_socket, &QTcpSocket::connected, this, [this] {
        m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        qInfo() << "AudioOutput::audio socket connect success, attempt" << m_attempts;
    });
    connect(m_socket, &QTcpSocket::stateChanged, this, [this](QAbstractSocket::SocketState state) {
        if (m_started || m_attempts == 1)
            qInfo() << "AudioOutput::audio socket state changed:" << name(state);
        // A refused connection and a remote close both end in this state, so closed() is called
        // from here alone and the error handler just logs.
        if (state == QAbstractSocket::UnconnectedState)
            closed();
    });
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (m_started || m_attempts == 1)
            qInfo() << "AudioOutput::audio socket error occurred:" << name(error);
    });
    m_socket->connectToHost(QHostAddress::LocalHost, static_cast<quint16>(m_port), QIODevice::ReadWrite);
}

void AudioStream::closed()
{
    if (m_started) {
        qInfo() << "AudioOutput::audio stream ended";
        emit ended(m_port);
        return;
    }
    // All attempts share one window: a close at 9900 ms still schedules an attempt for 10150 ms,
    // and a close after that gives up.
    if (m_deadline.hasExpired()) {
        qWarning() << "AudioOutput::no sound came from the phone after" << m_attempts << "attempts";
        emit connectFailed(m_port);
        return;
    }
    // Not ready yet: the app has not opened its socket.
    QTimer::singleShot(RetryMs, this, &AudioStream::attempt);
}

void AudioStream::transfer()
{
    const qint64 available = m_socket->bytesAvailable();
    // Comes before the sink check, so started() is sent even when the bytes are then thrown away.
    if (available > 0 && !m_started) {
        m_started = true;
        qInfo() << "AudioOutput::sound came from the phone, attempt" << m_attempts;
        emit started();
    }
    if (!m_sinkDevice) {
        m_socket->skip(available);
        return;
    }
    // The sink takes whole sample frames only; a frame cut by the network waits for its rest.
    const int size = m_carry + static_cast<int>(available);
    if (m_buffer.size() < size)
        m_buffer.resize(size);
    const qint64 got = m_socket->read(m_buffer.data() + m_carry, available);
    if (got <= 0)
        return;
    const int have = m_carry + static_cast<int>(got);
    // With 1 byte carried and 1001 received, have is 1002: 1000 bytes, or 250 frames, are written
    // and 2 are carried over.
    const int whole = have - have % audioformat::BytesPerFrame;
    if (whole > 0)
        m_sinkDevice->write(m_buffer.constData(), whole);
    m_carry = have - whole;
    // When no frame is complete, whole is 0 and source and destination coincide, which memmove()
    // permits.
    if (m_carry > 0)
        std::memmove(m_buffer.data(), m_buffer.constData() + whole, static_cast<size_t>(m_carry));
}
