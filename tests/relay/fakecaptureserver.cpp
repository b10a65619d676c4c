#include "fakecaptureserver.h"

FakeCaptureServer::FakeCaptureServer(QObject *parent) : QObject(parent)
{
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, &FakeCaptureServer::onNewConnection);
    connect(&repeatTimer_, &QTimer::timeout, this, [this] {
        if (videoOpen())
            video_->write(repeat_);
        else
            repeatTimer_.stop();
    });
}

void FakeCaptureServer::setScript(const QByteArray &bytes, After after, int pieceSize)
{
    script_ = bytes;
    after_ = after;
    pieceSize_ = pieceSize;
}

void FakeCaptureServer::setRepeat(const QByteArray &packet, int intervalMs)
{
    repeat_ = packet;
    repeatTimer_.setInterval(intervalMs);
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
        ++connections_;
        if (rejectLeft_ > 0) {
            --rejectLeft_;
            socket->close();
            continue;
        }
        if (!video_) {
            video_ = socket;
        } else if (!control_) {
            control_ = socket;
            writeNextPiece();
        } else {
            socket->close();
        }
    }
}

// Each piece goes out on its own turn of the event loop, so the relay sees it arrive in parts.
void FakeCaptureServer::writeNextPiece()
{
    if (!videoOpen())
        return;
    const int size = pieceSize_ > 0 ? pieceSize_ : script_.size();
    video_->write(script_.mid(written_, size));
    written_ += size;
    if (written_ < script_.size()) {
        QTimer::singleShot(2, this, &FakeCaptureServer::writeNextPiece);
        return;
    }
    video_->flush();
    emit scriptSent();
    if (after_ == After::Close)
        video_->disconnectFromHost();
    else if (!repeat_.isEmpty())
        repeatTimer_.start();
}
