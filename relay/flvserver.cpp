#include "relay/flvserver.h"

#include <QDebug>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QSize>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>

namespace {

// Longest a blocking wait may hold the thread before the stop request is looked at again.
constexpr int kSliceMs = 50;
constexpr int kConnectAttempts = 9;
constexpr int kConnectWaitMs = 5000;
constexpr int kFirstDataWaitMs = 5000;
constexpr int kRetryPauseMs = 500;
constexpr int kDeviceHeaderWaitMs = 3000;
constexpr int kPayloadWaitMs = 3000;
constexpr int kHeaderWriteWaitMs = 1000;
constexpr int kTagWriteWaitMs = 2000;

int remainingMs(const QElapsedTimer &timer, int limitMs)
{
    return limitMs < 0 ? kSliceMs : int(std::max<qint64>(0, limitMs - timer.elapsed()));
}

} // namespace

FLVServer::FLVServer(const QString &serial, int devicePort, int listenPort, QObject *parent)
    : QThread(parent), devicePort_(devicePort), listenPort_(listenPort), serial_(serial)
{
}

FLVServer::~FLVServer()
{
    requestStop();
    wait();
}

void FLVServer::report(int code) { emit stateChange(serial_, code); }

FLVServer::Wait FLVServer::waitForBytes(QTcpSocket &socket, qint64 needed, int limitMs)
{
    QElapsedTimer timer;
    timer.start();
    while (socket.bytesAvailable() < needed) {
        if (stopRequested())
            return Wait::Stopped;
        const int left = remainingMs(timer, limitMs);
        if (left == 0)
            return Wait::TimedOut;
        if (!socket.waitForReadyRead(std::min(left, kSliceMs))
            && socket.state() != QAbstractSocket::ConnectedState)
            return socket.bytesAvailable() >= needed ? Wait::Ready : Wait::Closed;
    }
    return Wait::Ready;
}

bool FLVServer::pause(int ms)
{
    QElapsedTimer timer;
    timer.start();
    for (int left = ms; left > 0 && !stopRequested(); left = remainingMs(timer, ms))
        QThread::msleep(ulong(std::min(left, kSliceMs)));
    return !stopRequested();
}

QTcpSocket *FLVServer::waitForBroadcaster(QTcpServer &server)
{
    bool connected = false;
    while (!connected && !stopRequested()) {
        bool timedOut = false;
        connected = server.waitForNewConnection(kSliceMs, &timedOut);
        if (!connected && !timedOut)
            break;
    }
    qDebug() << serial_ << "FLVServer hasNewConnection " << connected;
    return server.nextPendingConnection();
}

bool FLVServer::waitForConnected(QTcpSocket &socket, int limitMs)
{
    QElapsedTimer timer;
    timer.start();
    while (socket.state() != QAbstractSocket::ConnectedState && socket.state() != QAbstractSocket::UnconnectedState
           && !stopRequested()) {
        const int left = remainingMs(timer, limitMs);
        if (left == 0)
            break;
        socket.waitForConnected(std::min(left, kSliceMs));
    }
    return socket.state() == QAbstractSocket::ConnectedState;
}

bool FLVServer::connectDevice(std::unique_ptr<QTcpSocket> &video, std::unique_ptr<QTcpSocket> &control)
{
    for (int attempt = 1; attempt <= kConnectAttempts; ++attempt) {
        video = std::make_unique<QTcpSocket>();
        video->connectToHost(QHostAddress(QHostAddress::LocalHost), quint16(devicePort_));
        const bool videoUp = waitForConnected(*video, kConnectWaitMs);
        control = std::make_unique<QTcpSocket>();
        control->connectToHost(QHostAddress(QHostAddress::LocalHost), quint16(devicePort_));
        const bool controlUp = waitForConnected(*control, kConnectWaitMs);
        qDebug() << serial_ << "Connecting Device LocalHost Port" << devicePort_ << videoUp << controlUp << "...";
        if (videoUp) {
            const Wait data = waitForBytes(*video, 1, kFirstDataWaitMs);
            if (data == Wait::Ready)
                return true;
            // A connection that stays open without data is a server that will not talk;
            // one closed at once is the tunnel with no server behind it yet: try again.
            if (data != Wait::Closed)
                return false;
            qDebug() << serial_ << "Device connection closed without data";
        }
        video.reset();
        control.reset();
        if (!pause(kRetryPauseMs))
            return false;
    }
    return false;
}

bool FLVServer::readInfo(QTcpSocket &video, QString &name, int &width, int &height)
{
    QElapsedTimer timer;
    timer.start();
    const Wait wait = waitForBytes(video, streamreader::kDeviceHeaderSize, kDeviceHeaderWaitMs);
    if (wait == Wait::TimedOut)
        qInfo() << "readInfo timeout";
    if (wait == Wait::TimedOut || wait == Wait::Stopped)
        return false;
    qDebug() << "readInfo wait time:" << timer.elapsed();
    std::uint8_t header[streamreader::kDeviceHeaderSize];
    if (video.read(reinterpret_cast<char *>(header), sizeof header) != qint64(sizeof header)) {
        qInfo() << "Could not retrieve device information";
        return false;
    }
    const streamreader::DeviceInfo info = streamreader::parseDeviceHeader(header);
    name = QString::fromStdString(info.name);
    width = int(info.width);
    height = int(info.height);
    return true;
}

// Reads one packet header and its payload. Gives the payload size and points `payload` at the
// payload (valid until the next read), or gives -1 (0 for an empty payload, which counts as a
// failed read too). A payload too large for the receive buffer is read and thrown away; its
// size is still given, and classify() says to skip it.
int FLVServer::readPacket(StreamSocket &video, const std::uint8_t *&payload, streamreader::PacketHeader &header)
{
    if (video.fill(streamreader::kPacketHeaderSize, QDeadlineTimer(QDeadlineTimer::Forever))
        != StreamSocket::Status::Done)
        return -1;
    header = streamreader::parsePacketHeader(video.data());
    video.consume(streamreader::kPacketHeaderSize);
    if (header.size < 0)
        return -1;
    if (header.size >= streamreader::kReceiveBufferSize)
        qDebug() << serial_ << "Frame is too large:" << header.size;
    // The whole payload must be there within the limit, also one thrown away piece by piece.
    const QDeadlineTimer deadline(kPayloadWaitMs);
    for (int left = header.size; left > 0;) {
        const int piece = std::min(left, streamreader::kReceiveBufferSize);
        if (video.fill(std::size_t(piece), deadline) != StreamSocket::Status::Done)
            return -1;
        payload = video.data();
        video.consume(std::size_t(piece));
        left -= piece;
    }
    return header.size;
}

qint64 FLVServer::send(StreamSocket &broadcaster, const FlvMuxer::Chunk &chunk, int waitMs, bool stoppable)
{
    return qint64(broadcaster.write(chunk.data, std::size_t(chunk.length), QDeadlineTimer(waitMs), stoppable));
}

// Whether the next packet is a frame that has arrived whole.
bool FLVServer::frameBuffered(const StreamSocket &video, const FlvMuxer &muxer) const
{
    if (video.buffered() < std::size_t(streamreader::kPacketHeaderSize))
        return false;
    const streamreader::PacketHeader next = streamreader::parsePacketHeader(video.data());
    const bool whole = next.size > 0
                       && video.buffered() >= std::size_t(streamreader::kPacketHeaderSize) + std::size_t(next.size);
    return whole && muxer.classify(next) == FlvMuxer::PacketKind::Frame;
}

// Gives false when a tag went out only in part: the stream is cut inside a tag, so nothing
// more may follow it, not even the end tag.
bool FLVServer::stream(StreamSocket &video, StreamSocket &broadcaster, FlvMuxer &muxer)
{
    while (!stopRequested()) {
        streamreader::PacketHeader header;
        const std::uint8_t *payload = nullptr;
        const int size = readPacket(video, payload, header);
        if (stopRequested())
            return true;
        if (size < 1) {
            qDebug() << serial_ << "FLVServer recvPacket fail" << size;
            report(PacketReadFailed);
            return true;
        }
        FlvMuxer::Chunk tag;
        qint64 written = 0;
        switch (muxer.classify(header)) {
        case FlvMuxer::PacketKind::Invalid:
        case FlvMuxer::PacketKind::TooLarge:
            continue;
        case FlvMuxer::PacketKind::EarlyFrame:
            qDebug() << serial_ << "FLVServer drop frame before configuration" << size;
            continue;
        case FlvMuxer::PacketKind::Config: {
            tag = muxer.sequenceHeader(payload, size);
            if (tag.length < 0) {
                qDebug() << serial_ << "FLVServer bad configuration packet" << size;
                continue;
            }
            const FlvMuxer::Chunk fileHeader = muxer.fileHeader();
            if (fileHeader.length > 0) {
                written = send(broadcaster, fileHeader, kHeaderWriteWaitMs, true);
                qDebug() << serial_ << "FLVServer send flv header" << fileHeader.length << written;
                const FlvMuxer::Chunk metaData = muxer.metaData();
                written = send(broadcaster, metaData, kHeaderWriteWaitMs, true);
                qDebug() << serial_ << "FLVServer send flv metadata" << metaData.length << written;
            }
            written = send(broadcaster, tag, kTagWriteWaitMs, true);
            qDebug() << serial_ << "FLVServer send flv config frame" << tag.length << written;
            if (fileHeader.length > 0)
                report(StreamRunning);
            break;
        }
        case FlvMuxer::PacketKind::Frame:
            tag = muxer.videoTag(header.keyFrame(), payload, size);
            // A frame that is already here whole goes out together with this one. Kept tags
            // always leave: with the next frame, or with the end tag after a stop.
            if (frameBuffered(video, muxer) && muxer.keep())
                continue;
            written = send(broadcaster, tag, kTagWriteWaitMs, true);
            break;
        }
        if (written != tag.length) {
            // A stop that cut a slow send ends the stream as a stop does, without a code.
            if (!stopRequested()) {
                qDebug() << serial_ << "FLVServer send data fail" << written << tag.length;
                report(SendFailed);
            }
            return written == 0;
        }
    }
    return true;
}

void FLVServer::run()
{
    QTcpServer server;
    const bool listening = server.listen(QHostAddress(QHostAddress::LocalHost), quint16(listenPort_));
    qDebug() << serial_ << "FLVServer listen port" << listenPort_ << (listening ? "Success" : "Fail");
    if (!listening)
        return;
    QTcpSocket *broadcaster = waitForBroadcaster(server);
    if (!broadcaster) {
        qDebug() << serial_ << "No Pending connection";
        return;
    }
    broadcaster->setSocketOption(QAbstractSocket::LowDelayOption, 1);

    std::unique_ptr<QTcpSocket> video;
    std::unique_ptr<QTcpSocket> control;
    const bool connected = connectDevice(video, control);
    report(connected ? DeviceConnected : DeviceConnectFailed);
    qDebug() << serial_ << (connected ? "FLVServer connect device success" : "FLVServer connect device fail");
    if (!connected)
        return;

    qDebug() << serial_ << "FLVServer reading data from device";
    char leadingByte = 0;
    const qint64 leading = video->read(&leadingByte, streamreader::kLeadingByteSize);
    if (leading != streamreader::kLeadingByteSize) {
        qDebug() << serial_ << "FLVServer read data from device fail" << leading;
        report(DeviceHeaderMissing);
        return;
    }
    qDebug() << serial_ << "FLVServer read data from device OK";

    QString name;
    int width = 0;
    int height = 0;
    const bool haveInfo = readInfo(*video, name, width, height);
    qDebug() << serial_ << "dump deviceName  " << name;
    qDebug() << serial_ << "dump size  " << QSize(width, height);
    auto muxer = std::make_unique<FlvMuxer>();
    report(haveInfo ? DeviceHeaderRead : DeviceHeaderMissing);
    qDebug() << serial_ << "FLVServer stream loop...";
    // From here on both connections are used through their descriptors only; what Qt has
    // already read from the phone is handed over first.
    StreamSocket videoStream(video->socketDescriptor(), stop_, streamreader::kReceiveBufferSize,
                             video->read(video->bytesAvailable()));
    StreamSocket broadcasterStream(broadcaster->socketDescriptor(), stop_);
    const bool wholeTags = !haveInfo || stream(videoStream, broadcasterStream, *muxer);

    // The end tag goes out whatever came before, also after a stop request, unless the
    // stream was cut inside a tag.
    if (wholeTags)
        send(broadcasterStream, muxer->endTag(), kHeaderWriteWaitMs, false);
    muxer.reset();
    qDebug() << serial_ << "FLVServer stream loop out";
    report(StreamEnded);
}
