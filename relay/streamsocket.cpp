#include "relay/streamsocket.h"

#include "platform/socketio.h"

#include <algorithm>
#include <cstring>

namespace {

// Most bytes read ahead of what was asked for: a dozen packets per call at a high bit rate.
// With fewer, larger reads, and so fewer, larger gathered writes, the relay costs less per
// byte than a forwarder that moves 256 KiB a call; only the first pages of the buffer, this
// much beyond the packet begun, ever become resident.
constexpr std::size_t kReadAhead = 1024 * 1024;

} // namespace

StreamSocket::StreamSocket(qintptr descriptor, std::size_t largestRead, const QByteArray &pending)
    : fd_(descriptor), capacity_(std::max(largestRead + kReadAhead, std::size_t(pending.size()))),
      // Left uninitialised: only the pages that reads touch become resident.
      buffer_(largestRead > 0 ? new std::uint8_t[capacity_] : nullptr)
{
    if (buffer_) {
        std::memcpy(buffer_.get(), pending.constData(), std::size_t(pending.size()));
        end_ = std::size_t(pending.size());
    }
}

StreamSocket::Status StreamSocket::receive(std::size_t length, bool readAhead)
{
    length = std::min(length, capacity_ - kReadAhead);
    // Bytes not yet consumed (the relay: the packet begun) move to the front before every read,
    // so the reads keep to the same first pages of the buffer, which stay in the cache: moving
    // part of a packet costs less than reading into pages the cache no longer holds.
    if (begin_ > 0) {
        std::memmove(buffer_.get(), buffer_.get() + begin_, buffered());
        end_ -= begin_;
        begin_ = 0;
    }
    if (fd_ < 0)
        return Status::Closed;
    const std::size_t ahead = readAhead ? kReadAhead : 0;
    const std::size_t room = std::min(capacity_, begin_ + std::max(length, buffered()) + ahead) - end_;
    if (room == 0)
        return Status::Later;
    const long long got = platform::socketReceive(fd_, buffer_.get() + end_, room);
    if (got > 0) {
        end_ += std::size_t(got);
        return Status::Done;
    }
    if (got == 0 || !platform::socketRetryLater())
        return Status::Closed;
    return Status::Later;
}

StreamSocket::Status StreamSocket::discardInput()
{
    if (fd_ < 0)
        return Status::Closed;
    std::uint8_t scrap[4096];
    for (;;) {
        const long long got = platform::socketReceive(fd_, scrap, sizeof scrap);
        if (got == 0 || (got < 0 && !platform::socketRetryLater()))
            return Status::Closed;
        if (got < 0)
            return Status::Later;
    }
}

long long StreamSocket::send(const std::uint8_t *data, std::size_t length)
{
    std::size_t done = 0;
    while (done < length && fd_ >= 0) {
        const long long sent = platform::socketSend(fd_, data + done, length - done);
        if (sent > 0) {
            done += std::size_t(sent);
            continue;
        }
        if (sent == 0 || !platform::socketRetryLater())
            return -1;
        break;
    }
    return fd_ < 0 ? -1 : (long long)done;
}

long long StreamSocket::send(const platform::SendPiece *pieces, int count)
{
    if (fd_ < 0)
        return -1;
    const long long sent = platform::socketSendPieces(fd_, pieces, count);
    if (sent >= 0)
        return sent;
    return platform::socketRetryLater() ? 0 : -1;
}
