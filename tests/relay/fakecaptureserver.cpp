/*
 * Plays a scripted capture server, driven by accepted connections and timers on one event loop.
 * The video connection gets the first byte, and the control connection releases the rest in
 * pieces. The last piece leads, at once or after the late tail's delay, to the end of the script,
 * which closes video or starts the repeats. Picture and sound share one timer, and scriptDone_
 * decides whether a tick may send the picture. The script and its tail are only stored when set,
 * so set them before the relay connects.
 */
#include "fakecaptureserver.h"

#include "relaystream.h"

#include <algorithm>

FakeCaptureServer::FakeCaptureServer(QObject *parent) : QObject(parent)
{
    // Port 0 lets the system pick a free port, which port() then reports.
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, &FakeCaptureServer::onNewConnection);
    connect(&repeatTimer_, &QTimer::timeout, this, [this] {
        if (!videoOpen()) {
            repeatTimer_.stop();
            return;
        }
        // Before the late tail is out, only the sound runs.
        if (scriptDone_) {
            video_->write(timed(repeat_));
            ++repeatsSent_;
        }
        if (audio_ && !soundFrame_.isEmpty())
            audio_->write(timed(relaystream::packet(0, soundFrame_)));
    });
}

void FakeCaptureServer::setScript(const QByteArray &bytes, After after, int pieceSize)
{
    script_ = bytes;
    after_ = after;
    pieceSize_ = pieceSize;
}

void FakeCaptureServer::setLateTail(int bytes, int delayMs)
{
    lateTail_ = bytes;
    lateDelayMs_ = delayMs;
}

void FakeCaptureServer::setRepeat(const QByteArray &packet, int intervalMs)
{
    repeat_ = packet;
    repeatTimer_.setInterval(intervalMs);
}

void FakeCaptureServer::setSound(const QByteArray &start, const QByteArray &frame)
{
    soundStart_ = start;
    soundFrame_ = frame;
}

QByteArray FakeCaptureServer::timed(const QByteArray &packets) const
{
    // Until writeNextPiece() starts the clock there is no time to give, so packets pass unchanged,
    // as they do without sound.
    if (soundStart_.isEmpty() || !clock_.isValid())
        return packets;
    return relaystream::restamped(packets, quint64(clock_.nsecsElapsed() / 1000));
}

void FakeCaptureServer::closeVideo()
{
    if (video_)
        video_->close();
}

void FakeCaptureServer::onNewConnection()
{
    while (QTcpSocket *socket = server_.nextPendingConnection()) {
        socket->setParent(this);
        // Rejected connections count too: four rejected, then video and control, make 6.
        ++connections_;
        if (rejectLeft_ > 0) {
            --rejectLeft_;
            socket->close();
            continue;
        }
        if (!video_) {
            video_ = socket;
            // The leading byte goes out at once; the rest waits for the control connection.
            writeLeadingByte();
        } else if (!soundStart_.isEmpty() && !audio_) {
            // Tested before control, so with sound the third accepted connection is control,
            // without it the second.
            audio_ = socket;
            audio_->write(soundStart_);
        } else if (!control_) {
            control_ = socket;
            connect(socket, &QTcpSocket::readyRead, this, &FakeCaptureServer::onControlData);
            writeNextPiece();
        } else {
            socket->close();
        }
    }
}

void FakeCaptureServer::writeLeadingByte()
{
    if (script_.isEmpty())
        return;
    video_->write(script_.left(1));
    written_ = 1;
}

// Each piece goes out on its own turn of the event loop, so the relay sees it arrive in parts.
void FakeCaptureServer::writeNextPiece()
{
    if (!videoOpen())
        return;
    const int scriptEnd = script_.size() - lateTail_;
    // One byte is already out: a 12-byte script in pieces of 5 goes as 1, 5, 5 and 1. The late
    // tail must leave at least that first byte.
    const int size = pieceSize_ > 0 ? std::min(pieceSize_, scriptEnd - written_) : scriptEnd - written_;
    video_->write(script_.mid(written_, size));
    written_ += size;
    if (written_ < scriptEnd) {
        QTimer::singleShot(2, this, &FakeCaptureServer::writeNextPiece);
        return;
    }
    video_->flush();
    // Started before the tail goes out, so sound in the gap and the tail count from the same zero:
    // a tail 300 ms later is stamped about 300000 microseconds.
    clock_.start();
    if (lateTail_ == 0) {
        scriptDone();
        return;
    }
    if (audio_ && !soundFrame_.isEmpty())
        repeatTimer_.start();
    QTimer::singleShot(lateDelayMs_, this, [this] {
        if (!videoOpen())
            return;
        video_->write(timed(script_.right(lateTail_)));
        video_->flush();
        scriptDone();
    });
}

void FakeCaptureServer::scriptDone()
{
    scriptDone_ = true;
    emit scriptSent();
    // A sound timer still running needs no stop here: its next tick finds video no longer
    // connected and stops itself.
    if (after_ == After::Close)
        video_->disconnectFromHost();
    else if (!repeat_.isEmpty())
        repeatTimer_.start();
}

void FakeCaptureServer::onControlData()
{
    const QByteArray bytes = control_->readAll();
    // Kept across reads, while the check below sees this read alone: two requests read together
    // get one answer.
    controlReceived_ += bytes;
    // RESET_VIDEO, the capture server's one-byte control message of type 17.
    if (bytes.contains(char(17)) && !resetAnswer_.isEmpty() && videoOpen())
        video_->write(timed(resetAnswer_));
}
