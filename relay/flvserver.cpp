#include "relay/flvserver.h"

#include "platform/socketio.h"
#include "relay/broadcasterlink.h"
#include "relay/framegate.h"
#include "relay/streamsocket.h"
#include "relay/tagbatch.h"

#include <QDebug>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QSize>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <vector>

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
// A broadcaster that has taken nothing for this long has paused rather than slowed down.
constexpr qint64 kPauseMs = 200;
// A phone sends frames at least every 100 ms (its encoder repeats a still picture); one silent
// this long while no broadcaster is connected has stopped, and the stream ends.
constexpr qint64 kSilentPhoneMs = 5000;
// An AAC frame is a few hundred bytes; a packet of sound larger than this breaks the framing.
constexpr int kLargestSoundPacket = 64 * 1024;
constexpr std::size_t kSoundBuffer = std::size_t(streamreader::kPacketHeaderSize) + kLargestSoundPacket;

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

std::unique_ptr<QTcpSocket> FLVServer::openDeviceConnection()
{
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QHostAddress(QHostAddress::LocalHost), quint16(devicePort_));
    waitForConnected(*socket, kConnectWaitMs);
    return socket;
}

// The capture server takes its connections in the order video, audio, control, and writes one
// byte on the video connection once it has it. The tunnel accepts connections even while the
// server does not listen yet and then closes them, so the others are opened only after that
// byte: opened earlier, one of them could become the server's video connection.
bool FLVServer::connectDevice(std::unique_ptr<QTcpSocket> &video, std::unique_ptr<QTcpSocket> &audio,
                              std::unique_ptr<QTcpSocket> &control)
{
    if (!connectVideo(video))
        return false;
    if (audio_)
        audio = openDeviceConnection();
    control = openDeviceConnection();
    qDebug() << serial_ << "Device connections audio" << (audio && audio->state() == QAbstractSocket::ConnectedState)
             << "control" << (control->state() == QAbstractSocket::ConnectedState);
    return true;
}

bool FLVServer::connectVideo(std::unique_ptr<QTcpSocket> &video)
{
    for (int attempt = 1; attempt <= kConnectAttempts; ++attempt) {
        video = openDeviceConnection();
        const bool videoUp = video->state() == QAbstractSocket::ConnectedState;
        qDebug() << serial_ << "Connecting Device LocalHost Port" << devicePort_ << videoUp << "...";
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

// One broadcaster's connection and what the relay keeps for it alone.
struct FLVServer::Viewer
{
    Viewer(std::unique_ptr<QTcpSocket> connection, std::size_t queueLimit)
        : socket(std::move(connection)), link(socket->socketDescriptor()), gate(queueLimit)
    {
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    }

    std::unique_ptr<QTcpSocket> socket; // owns the descriptor the link uses
    BroadcasterLink link;
    FrameGate gate;
    // A sequence header that goes out in front of the key frame ending a gap.
    std::vector<std::uint8_t> heldConfig;
    // Video tags that leave together, pointing into the phone's receive buffer.
    TagBatch batch;
    // A broadcaster that takes bytes, only slower than the phone sends, holds the phone back as a
    // plain forwarder would; one that has taken nothing for a while has paused, and does not.
    bool holdsPhone() const { return link.queued() > 0 && link.sinceProgressMs() < kPauseMs; }
};

// The start of the audio connection: the codec id, then for AAC its configuration packet,
// which the muxer needs before the file header goes out. False when there is no sound to
// carry; `failed` when the capture server reports an error (the stream must end).
bool FLVServer::readSoundStart(QTcpSocket &audio, std::unique_ptr<FlvMuxer> &muxer, bool &failed)
{
    constexpr std::uint32_t kCodecAac = 0x00616163; // "aac"
    constexpr std::uint32_t kCannotCapture = 0;
    failed = false;
    std::uint8_t id[4];
    if (audio.state() != QAbstractSocket::ConnectedState || waitForBytes(audio, 4, kDeviceHeaderWaitMs) != Wait::Ready
        || audio.read(reinterpret_cast<char *>(id), 4) != 4) {
        qDebug() << serial_ << "FLVServer no audio codec from the phone";
        return false;
    }
    const std::uint32_t codec = streamreader::readUint32BE(id);
    if (codec != kCodecAac) {
        failed = codec != kCannotCapture;
        qDebug() << serial_ << (failed ? "FLVServer the phone's sound capture failed, codec id" : "FLVServer the phone cannot send its sound, codec id")
                 << codec;
        return false;
    }
    std::uint8_t head[streamreader::kPacketHeaderSize];
    if (waitForBytes(audio, streamreader::kPacketHeaderSize, kDeviceHeaderWaitMs) != Wait::Ready
        || audio.read(reinterpret_cast<char *>(head), sizeof head) != qint64(sizeof head)) {
        qDebug() << serial_ << "FLVServer no audio configuration from the phone";
        return false;
    }
    const streamreader::PacketHeader header = streamreader::parsePacketHeader(head);
    QByteArray config;
    if (header.configFlag() && header.size > 0 && header.size <= 64
        && waitForBytes(audio, header.size, kPayloadWaitMs) == Wait::Ready)
        config = audio.read(header.size);
    if (config.size() != header.size
        || !muxer->setAudio(reinterpret_cast<const std::uint8_t *>(config.constData()), config.size())) {
        qDebug() << serial_ << "FLVServer unusable audio configuration" << config.toHex();
        return false;
    }
    qDebug() << serial_ << "FLVServer carries the phone's sound, configuration" << config.toHex();
    return true;
}

namespace {

// What a relay keeps about the packet being read.
struct PacketState
{
    streamreader::PacketHeader header;
    bool haveHeader = false;
    std::size_t skipLeft = 0; // bytes of a too-large payload still to be thrown away
    QDeadlineTimer payloadDeadline;
};

bool offer(BroadcasterLink &broadcaster, const FlvMuxer::Chunk &chunk)
{
    return chunk.length <= 0 || broadcaster.offer(chunk.data, std::size_t(chunk.length));
}

} // namespace

// One phone session while it streams: the phone's connections, the broadcaster (if one is
// connected) or the listen port waiting for the next, and what the relay keeps between rounds.
struct FLVServer::Session
{
    Session(StreamSocket &video, StreamSocket *audio, QTcpServer &server, std::unique_ptr<Viewer> &viewer,
            qintptr control, FlvMuxer &muxer)
        : video(video), audio(audio), server(server), viewer(viewer), control(control), muxer(muxer)
    {
    }

    StreamSocket &video;
    StreamSocket *audio;
    QTcpServer &server;
    std::unique_ptr<Viewer> &viewer;
    qintptr control;
    FlvMuxer &muxer;
    bool soundOpen = audio != nullptr;
    // The latest configuration, for whoever connects next.
    std::vector<std::uint8_t> latestConfig;
    PacketState packet;
    bool phoneClosed = false;
    QElapsedTimer phoneQuiet;
    QElapsedTimer sinceListenTry;
};

// The video tags gathered so far leave with one write; false once the broadcaster has gone.
bool FLVServer::sendBatch(Viewer &viewer)
{
    TagBatch &batch = viewer.batch;
    const bool sent = batch.empty() || viewer.link.offer(batch.pieces(), batch.pieceCount());
    batch.clear();
    return sent;
}

// Turns one whole packet into tags for the broadcaster, if one is connected; false once the
// broadcaster has gone. Frames are gathered in the broadcaster's batch.
bool FLVServer::handlePacket(Session &session, const std::uint8_t *payload)
{
    const streamreader::PacketHeader &header = session.packet.header;
    switch (session.muxer.classify(header)) {
    case FlvMuxer::PacketKind::Invalid:
    case FlvMuxer::PacketKind::TooLarge:
        return true;
    case FlvMuxer::PacketKind::EarlyFrame:
        qDebug() << serial_ << "FLVServer drop frame before configuration" << header.size;
        return true;
    case FlvMuxer::PacketKind::Config:
        return handleConfig(session, payload);
    case FlvMuxer::PacketKind::Frame:
        return !session.viewer || handleFrame(*session.viewer, session.muxer, header, payload);
    }
    return true;
}

bool FLVServer::handleConfig(Session &session, const std::uint8_t *payload)
{
    const int size = session.packet.header.size;
    Viewer *viewer = session.viewer.get();
    // Frames before it leave first: the store their pieces point into changes now.
    if (viewer && !sendBatch(*viewer))
        return false;
    const FlvMuxer::Chunk tag = session.muxer.sequenceHeader(payload, size);
    if (tag.length < 0) {
        qDebug() << serial_ << "FLVServer bad configuration packet" << size;
        return true;
    }
    session.latestConfig.assign(payload, payload + size);
    if (!viewer)
        return true;
    BroadcasterLink &broadcaster = viewer->link;
    const FlvMuxer::Chunk fileHeader = session.muxer.fileHeader();
    if (fileHeader.length > 0) {
        const bool sent = offer(broadcaster, fileHeader);
        qDebug() << serial_ << "FLVServer send flv header" << fileHeader.length << (sent ? fileHeader.length : 0);
        const FlvMuxer::Chunk metaData = session.muxer.metaData();
        const bool metaSent = offer(broadcaster, metaData);
        qDebug() << serial_ << "FLVServer send flv metadata" << metaData.length << (metaSent ? metaData.length : 0);
    }
    if (viewer->gate.dropping()) {
        // It goes out in front of the key frame the stream resumes at.
        viewer->heldConfig.assign(tag.data, tag.data + tag.length);
    } else {
        const bool sent = offer(broadcaster, tag);
        qDebug() << serial_ << "FLVServer send flv config frame" << tag.length << (sent ? tag.length : 0);
    }
    // The sound's sequence header follows the stream's first headers.
    if (fileHeader.length > 0)
        offer(broadcaster, session.muxer.audioConfig());
    if (fileHeader.length > 0 && !broadcaster.gone())
        report(StreamRunning);
    return !broadcaster.gone();
}

bool FLVServer::handleFrame(Viewer &viewer, FlvMuxer &muxer, const streamreader::PacketHeader &header,
                            const std::uint8_t *payload)
{
    BroadcasterLink &broadcaster = viewer.link;
    FrameGate &gate = viewer.gate;
    const bool wasDropping = gate.dropping();
    const std::size_t queued = broadcaster.queued() + viewer.batch.bytes();
    if (!gate.admit(header.keyFrame(), flv::maxVideoTagSize(std::size_t(header.size)), queued)) {
        if (!wasDropping)
            qDebug() << serial_ << "FLVServer broadcaster falls behind, dropping frames; queued" << queued;
        return true;
    }
    if (wasDropping) {
        qDebug() << serial_ << "FLVServer resumes at a key frame; frames dropped so far" << gate.droppedFrames();
        std::vector<std::uint8_t> &held = viewer.heldConfig;
        if (!sendBatch(viewer) || (!held.empty() && !broadcaster.offer(held.data(), held.size())))
            return false;
        held.clear();
    }
    if (muxer.batchVideoTag(viewer.batch, header.keyFrame(), payload, header.size, header.pts()))
        return true;
    // A full batch leaves first; a frame of very many NAL units is built whole instead.
    if (!sendBatch(viewer))
        return false;
    if (muxer.batchVideoTag(viewer.batch, header.keyFrame(), payload, header.size, header.pts()))
        return true;
    return offer(broadcaster, muxer.videoTag(header.keyFrame(), payload, header.size, header.pts()));
}

// One packet of sound: it goes out as a tag, in arrival order, while the broadcaster has the
// stream's headers and a picture it can decode: from its first key frame on, and not in a gap
// (sound is dropped with the picture there, and comes back with the key frame that ends it).
// A demuxer that makes a stream at its first frame (GStreamer's flvdemux) would otherwise make
// the sound's first, and a pipeline that plays only the picture stops there ("not-linked").
// False once the broadcaster has gone.
bool FLVServer::handleSound(const streamreader::PacketHeader &header, const std::uint8_t *payload, Viewer *viewer,
                            FlvMuxer &muxer)
{
    if (!viewer || header.configFlag() || !muxer.headerSent() || !viewer->gate.decoding())
        return true;
    return sendBatch(*viewer) && offer(viewer->link, muxer.audioFrame(payload, header.size, header.pts()));
}

void FLVServer::askForKeyFrame(qintptr control)
{
    // The capture server's RESET_VIDEO control message: it restarts its encoder, which then
    // sends its configuration and a key frame.
    const std::uint8_t resetVideo = 17;
    const bool sent = control >= 0 && platform::socketSend(control, &resetVideo, 1) == 1;
    qDebug() << serial_ << "FLVServer asks the phone for a key frame" << sent;
}

bool FLVServer::listenAgain(QTcpServer &server)
{
    const bool listening = server.listen(QHostAddress(QHostAddress::LocalHost), quint16(listenPort_));
    qDebug() << serial_ << "FLVServer listen port" << listenPort_ << (listening ? "Success" : "Fail");
    return listening;
}

// Takes the connection waiting on the listening server, and stops listening: one broadcaster
// at a time, later ones are refused at once instead of left waiting.
std::unique_ptr<FLVServer::Viewer> FLVServer::acceptNext(QTcpServer &server)
{
    server.waitForNewConnection(0);
    std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
    if (!socket)
        return nullptr;
    socket->setParent(nullptr);
    server.close();
    return std::make_unique<Viewer>(std::move(socket), queueLimit_);
}

// A broadcaster that joins a running stream: the file header, the metadata and the stream's
// sequence header at once, then nothing until a key frame, which the phone is asked for.
// Without a configuration yet the headers go out when it comes, as for the first broadcaster.
bool FLVServer::greet(Viewer &viewer, FlvMuxer &muxer, const std::vector<std::uint8_t> &latestConfig,
                      qintptr control)
{
    muxer.restartOutput();
    if (latestConfig.empty())
        return true;
    BroadcasterLink &broadcaster = viewer.link;
    const FlvMuxer::Chunk fileHeader = muxer.fileHeader();
    offer(broadcaster, fileHeader);
    offer(broadcaster, muxer.metaData());
    const FlvMuxer::Chunk tag = muxer.sequenceHeader(latestConfig.data(), int(latestConfig.size()));
    bool sent = offer(broadcaster, tag);
    sent = offer(broadcaster, muxer.audioConfig()) && sent;
    qDebug() << serial_ << "FLVServer send flv headers to the next broadcaster" << sent;
    viewer.gate.awaitKeyFrame();
    askForKeyFrame(control);
    if (!broadcaster.gone())
        report(StreamRunning);
    return !broadcaster.gone();
}

void FLVServer::readFailed(int result)
{
    qDebug() << serial_ << "FLVServer recvPacket fail" << result;
    report(PacketReadFailed);
}

// The broadcaster has gone: it is reported (code 8) and the next one is awaited on the listen
// port while the phone is read on.
void FLVServer::leave(Session &session)
{
    qDebug() << serial_ << "FLVServer broadcaster left, bytes sent" << session.viewer->link.sent()
             << "; waiting for the next";
    session.viewer.reset();
    session.muxer.restartOutput();
    report(BroadcasterLeft);
    listenAgain(session.server);
    session.sinceListenTry.start();
}

// Every video packet that has arrived whole goes out, gathered into one write; false when the
// phone's stream is broken (reported). While the broadcaster holds the phone back, packets not
// begun wait in the receive buffer until the queue has gone out, and then leave from there
// rather than being copied into the queue behind it.
bool FLVServer::relayVideo(Session &session)
{
    PacketState &packet = session.packet;
    StreamSocket &video = session.video;
    const bool held = session.viewer && session.viewer->holdsPhone();
    for (;;) {
        if (!packet.haveHeader) {
            if (held || video.buffered() < std::size_t(streamreader::kPacketHeaderSize))
                break;
            packet.header = streamreader::parsePacketHeader(video.data());
            video.consume(streamreader::kPacketHeaderSize);
            // A negative size breaks the stream; an empty payload counts as a failed read.
            if (packet.header.size < 1) {
                readFailed(packet.header.size < 0 ? -1 : 0);
                return false;
            }
            packet.haveHeader = true;
            packet.payloadDeadline.setRemainingTime(kPayloadWaitMs);
            if (packet.header.size >= streamreader::kReceiveBufferSize) {
                qDebug() << serial_ << "Frame is too large:" << packet.header.size;
                packet.skipLeft = std::size_t(packet.header.size);
            }
        }
        if (packet.skipLeft > 0) {
            const std::size_t piece = std::min(packet.skipLeft, video.buffered());
            video.consume(piece);
            packet.skipLeft -= piece;
            if (packet.skipLeft > 0)
                break;
            packet.haveHeader = false;
            continue;
        }
        if (video.buffered() < std::size_t(packet.header.size))
            break;
        const std::uint8_t *payload = video.data();
        video.consume(std::size_t(packet.header.size));
        packet.haveHeader = false;
        if (!handlePacket(session, payload))
            leave(session);
    }
    // The batch points into the receive buffer: it leaves before the next read.
    if (session.viewer && !sendBatch(*session.viewer))
        leave(session);
    return true;
}

// Every packet of sound that has arrived whole. Sound that breaks its framing is given up;
// the picture goes on.
void FLVServer::relaySound(Session &session)
{
    StreamSocket *audio = session.audio;
    while (session.soundOpen && audio->buffered() >= std::size_t(streamreader::kPacketHeaderSize)) {
        const streamreader::PacketHeader sound = streamreader::parsePacketHeader(audio->data());
        if (sound.size < 1 || sound.size > kLargestSoundPacket) {
            qDebug() << serial_ << "FLVServer bad audio packet, sound given up" << sound.size;
            session.soundOpen = false;
            break;
        }
        if (audio->buffered() < std::size_t(streamreader::kPacketHeaderSize) + std::size_t(sound.size))
            break;
        const std::uint8_t *payload = audio->data() + streamreader::kPacketHeaderSize;
        audio->consume(std::size_t(streamreader::kPacketHeaderSize) + std::size_t(sound.size));
        if (!handleSound(sound, payload, session.viewer.get(), session.muxer))
            leave(session);
    }
}

// False when the phone side has failed (reported): closed, a payload not complete within its
// deadline, or silent while nobody watches (nothing would end the stream else).
bool FLVServer::phoneAlive(Session &session)
{
    if (session.phoneClosed || (session.packet.haveHeader && session.packet.payloadDeadline.hasExpired())) {
        readFailed(-1);
        return false;
    }
    if (session.viewer) {
        session.phoneQuiet.restart();
    } else if (session.phoneQuiet.elapsed() >= kSilentPhoneMs) {
        qDebug() << serial_ << "FLVServer phone silent without a broadcaster, ms" << session.phoneQuiet.elapsed();
        readFailed(-1);
        return false;
    }
    return true;
}

// Sends what is queued for the broadcaster and asks for a key frame when its gap may end.
// Gives whether the phone is held back (Viewer::holdsPhone): then it is read no further than
// the packet begun; a broadcaster that has paused does not hold it, so the phone is read on and
// the queue takes the stream.
bool FLVServer::serveViewer(Session &session)
{
    Viewer &viewer = *session.viewer;
    BroadcasterLink &broadcaster = viewer.link;
    if (viewer.gate.askForKeyFrame(broadcaster.queued()))
        askForKeyFrame(session.control);
    // While bytes keep coming, no wait is needed: one call each way, as a forwarder does.
    if (broadcaster.queued() > 0 && !broadcaster.flush()) {
        leave(session);
        return false;
    }
    // Judged after the flush: a queue that has just gone out holds nothing back, and the wait
    // that follows must have the phone to wake it.
    return viewer.holdsPhone();
}

// Reads what the phone has sent (picture and sound); true when something came, so the next
// round goes on without waiting. While the phone is held back only the packet begun is read
// to its end: the phone then waits, as behind a plain forwarder.
bool FLVServer::receiveFromPhone(Session &session, bool holdPhone)
{
    const PacketState &packet = session.packet;
    bool soundCame = false;
    if (session.soundOpen) {
        StreamSocket &audio = *session.audio;
        const std::size_t head = std::size_t(streamreader::kPacketHeaderSize);
        const std::size_t soundNeed =
            audio.buffered() < head
                ? head
                : head + std::size_t(std::max(0, streamreader::parsePacketHeader(audio.data()).size));
        const StreamSocket::Status sound = audio.receive(std::min(soundNeed, kSoundBuffer));
        soundCame = sound == StreamSocket::Status::Done;
        if (sound == StreamSocket::Status::Closed) {
            qDebug() << serial_ << "FLVServer the phone closed its audio connection";
            session.soundOpen = false;
        }
    }
    const std::size_t need = !packet.haveHeader ? std::size_t(streamreader::kPacketHeaderSize)
                             : packet.skipLeft > 0 ? packet.skipLeft
                                                   : std::size_t(packet.header.size);
    const StreamSocket::Status status = session.video.receive(need, !holdPhone);
    // Packets already here still go out before a failure is reported.
    session.phoneClosed = status == StreamSocket::Status::Closed;
    if (status == StreamSocket::Status::Done)
        session.phoneQuiet.restart();
    return status != StreamSocket::Status::Later || soundCame;
}

// Waits until the phone (when it is read), the broadcaster or the listen port has something;
// then serves the broadcaster's side or takes the next broadcaster. False when the wait failed.
bool FLVServer::waitForSockets(Session &session, bool readPhone)
{
    platform::SocketWait waits[3];
    waits[0].fd = session.video.descriptor();
    waits[0].read = readPhone;
    int count = 1;
    if (session.soundOpen) {
        waits[count].fd = session.audio->descriptor();
        waits[count].read = readPhone;
        ++count;
    }
    const int peer = count;
    if (session.viewer) {
        waits[peer].fd = session.viewer->link.descriptor();
        waits[peer].read = true;
        waits[peer].write = session.viewer->link.queued() > 0;
        ++count;
    } else if (session.server.isListening()) {
        waits[peer].fd = session.server.socketDescriptor();
        waits[peer].read = true;
        ++count;
    }
    qint64 slice = kSliceMs;
    if (session.packet.haveHeader)
        slice = std::min(slice, std::max<qint64>(0, session.packet.payloadDeadline.remainingTime()));
    if (!platform::socketWaitAny(waits, count, int(slice)))
        return false;
    // What the phone sent is read in the next round.
    if (count == peer || (!waits[peer].readable && !waits[peer].writable))
        return true;
    if (session.viewer) {
        BroadcasterLink &broadcaster = session.viewer->link;
        if ((waits[peer].readable && !broadcaster.readInput()) || (waits[peer].writable && !broadcaster.flush()))
            leave(session);
        return true;
    }
    takeNextViewer(session);
    return true;
}

void FLVServer::takeNextViewer(Session &session)
{
    session.viewer = acceptNext(session.server);
    if (!session.viewer)
        return;
    qDebug() << serial_ << "FLVServer next broadcaster connected";
    report(BroadcasterConnected);
    if (!greet(*session.viewer, session.muxer, session.latestConfig, session.control))
        leave(session);
}

// The relay loop: reads packets as they arrive and hands their tags to the broadcaster, while
// also watching the broadcaster's connection, or the listen port for the next one. Ends on a
// stop request, or when the phone side fails (code 4).
void FLVServer::relay(Session &session)
{
    session.phoneQuiet.start();
    while (!stopRequested()) {
        if (!relayVideo(session))
            return;
        relaySound(session);
        if (!phoneAlive(session))
            return;
        if (!session.viewer && !session.server.isListening() && session.sinceListenTry.elapsed() >= kRetryPauseMs) {
            listenAgain(session.server);
            session.sinceListenTry.restart();
        }
        const bool holdPhone = session.viewer && serveViewer(session);
        // A packet begun is always read to its end, within its deadline.
        const bool readPhone = !holdPhone || session.packet.haveHeader;
        if (readPhone && receiveFromPhone(session, holdPhone))
            continue;
        if (!waitForSockets(session, readPhone)) {
            readFailed(-1);
            return;
        }
    }
}

// The end tag, if the stream has begun at all, then what is still queued, as long as the
// broadcaster takes it: a broadcaster that stops reading for good is given up on, and after a
// stop request it gets a short time only.
void FLVServer::finish(Viewer &viewer, FlvMuxer &muxer)
{
    BroadcasterLink &broadcaster = viewer.link;
    if (muxer.headerSent() && sendBatch(viewer))
        offer(broadcaster, muxer.endTag());
    QDeadlineTimer idle(kTagWriteWaitMs);
    QDeadlineTimer afterStop(QDeadlineTimer::Forever);
    while (!broadcaster.gone() && broadcaster.queued() > 0) {
        if (stopRequested() && afterStop.isForever())
            afterStop.setRemainingTime(kHeaderWriteWaitMs);
        if (idle.hasExpired() || afterStop.hasExpired()) {
            qDebug() << serial_ << "FLVServer broadcaster does not read, bytes left" << broadcaster.queued();
            return;
        }
        platform::SocketWait wait;
        wait.fd = broadcaster.descriptor();
        wait.read = true;
        wait.write = true;
        if (!platform::socketWaitAny(&wait, 1, kSliceMs))
            return;
        const std::uint64_t before = broadcaster.sent();
        if (wait.readable)
            broadcaster.readInput();
        if (wait.writable)
            broadcaster.flush();
        if (broadcaster.sent() > before)
            idle.setRemainingTime(kTagWriteWaitMs);
    }
}

// The first broadcaster: the phone is connected only once someone watches.
std::unique_ptr<FLVServer::Viewer> FLVServer::awaitFirstViewer(QTcpServer &server)
{
    if (!listenAgain(server))
        return nullptr;
    QTcpSocket *first = waitForBroadcaster(server);
    if (!first) {
        qDebug() << serial_ << "No Pending connection";
        return nullptr;
    }
    first->setParent(nullptr);
    server.close();
    return std::make_unique<Viewer>(std::unique_ptr<QTcpSocket>(first), queueLimit_);
}

// The leading byte and the device header on the video connection; false when they do not come
// (reported).
bool FLVServer::handshake(QTcpSocket &video)
{
    qDebug() << serial_ << "FLVServer reading data from device";
    char leadingByte = 0;
    const qint64 leading = video.read(&leadingByte, streamreader::kLeadingByteSize);
    if (leading != streamreader::kLeadingByteSize) {
        qDebug() << serial_ << "FLVServer read data from device fail" << leading;
        report(DeviceHeaderMissing);
        return false;
    }
    qDebug() << serial_ << "FLVServer read data from device OK";
    QString name;
    int width = 0;
    int height = 0;
    const bool haveInfo = readInfo(video, name, width, height);
    qDebug() << serial_ << "dump deviceName  " << name;
    qDebug() << serial_ << "dump size  " << QSize(width, height);
    report(haveInfo ? DeviceHeaderRead : DeviceHeaderMissing);
    return haveInfo;
}

// The sound's start, when it was asked for: whether the stream carries sound; `failed` when
// the capture server refused it with an error (reported, the stream ends).
bool FLVServer::soundHeaders(QTcpSocket *audio, std::unique_ptr<FlvMuxer> &muxer, bool &failed)
{
    failed = false;
    if (!audio)
        return false;
    const bool sound = readSoundStart(*audio, muxer, failed);
    if (failed)
        report(AudioFailed);
    else if (!sound)
        report(AudioUnavailable);
    return sound;
}

void FLVServer::run()
{
    QTcpServer server;
    std::unique_ptr<Viewer> viewer = awaitFirstViewer(server);
    if (!viewer)
        return;
    std::unique_ptr<QTcpSocket> video;
    std::unique_ptr<QTcpSocket> audio;
    std::unique_ptr<QTcpSocket> control;
    const bool connected = connectDevice(video, audio, control);
    report(connected ? DeviceConnected : DeviceConnectFailed);
    qDebug() << serial_ << (connected ? "FLVServer connect device success" : "FLVServer connect device fail");
    if (!connected)
        return;
    auto muxer = std::make_unique<FlvMuxer>();
    const bool haveInfo = handshake(*video);
    bool soundFailed = false;
    const bool sound = haveInfo && soundHeaders(audio.get(), muxer, soundFailed);
    qDebug() << serial_ << (soundFailed ? "FLVServer stream loop out" : "FLVServer stream loop...");
    if (!soundFailed) {
        // From here on the connections are used through their descriptors only; what Qt has
        // already read from the phone is handed over first.
        StreamSocket videoStream(video->socketDescriptor(), streamreader::kReceiveBufferSize,
                                 video->read(video->bytesAvailable()));
        std::unique_ptr<StreamSocket> soundStream;
        if (sound)
            soundStream = std::make_unique<StreamSocket>(audio->socketDescriptor(), kSoundBuffer,
                                                         audio->read(audio->bytesAvailable()));
        const qintptr controlFd =
            control->state() == QAbstractSocket::ConnectedState ? control->socketDescriptor() : -1;
        Session session(videoStream, soundStream.get(), server, viewer, controlFd, *muxer);
        if (haveInfo)
            relay(session);
        if (viewer)
            finish(*viewer, *muxer);
        viewer.reset();
        qDebug() << serial_ << "FLVServer stream loop out";
    }
    report(StreamEnded);
}
