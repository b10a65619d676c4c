#include "relay/streamsocket.h"

#include "platform/socketio.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr qint64 kSliceMs = 50;
// Most bytes read ahead of what was asked for: a few packets per call, few pages resident.
constexpr std::size_t kReadAhead = 256 * 1024;

} // namespace

StreamSocket::StreamSocket(qintptr descriptor, const std::atomic<bool> &stop, std::size_t largestRead,
                           const QByteArray &pending)
    : fd_(descriptor), stop_(stop), capacity_(std::max(largestRead + kReadAhead, std::size_t(pending.size()))),
      // Left uninitialised: only the pages that reads touch become resident.
      buffer_(largestRead > 0 ? new std::uint8_t[capacity_] : nullptr)
{
    if (buffer_) {
        std::memcpy(buffer_.get(), pending.constData(), std::size_t(pending.size()));
        end_ = std::size_t(pending.size());
    }
}

StreamSocket::Status StreamSocket::waitFor(Direction direction, const QDeadlineTimer &deadline, bool stoppable)
{
    if (stoppable && stop_.load())
        return Status::Stopped;
    const qint64 left = deadline.remainingTime(); // -1: no limit
    if (left == 0)
        return Status::TimedOut;
    if (!platform::socketWait(fd_, direction == Direction::Out, int(left < 0 ? kSliceMs : std::min(left, kSliceMs))))
        return Status::Closed;
    return Status::Done;
}

StreamSocket::Status StreamSocket::fill(std::size_t length, QDeadlineTimer deadline)
{
    while (buffered() < length) {
        // Bytes still to be parsed move to the front once the read-ahead part is used up, so
        // the reads keep to the first pages of the buffer.
        if (begin_ > 0 && (begin_ >= kReadAhead || capacity_ - begin_ < length)) {
            std::memmove(buffer_.get(), buffer_.get() + begin_, buffered());
            end_ -= begin_;
            begin_ = 0;
        }
        if (fd_ < 0)
            return Status::Closed;
        const std::size_t room = std::min(capacity_, begin_ + length + kReadAhead) - end_;
        const long long got = platform::socketReceive(fd_, buffer_.get() + end_, room);
        if (got > 0) {
            end_ += std::size_t(got);
            continue;
        }
        if (got == 0 || !platform::socketRetryLater())
            return Status::Closed;
        const Status wait = waitFor(Direction::In, deadline, true);
        if (wait != Status::Done)
            return wait;
    }
    return Status::Done;
}

std::size_t StreamSocket::write(const std::uint8_t *data, std::size_t length, QDeadlineTimer deadline,
                                bool stoppable)
{
    std::size_t done = 0;
    while (done < length && fd_ >= 0) {
        const long long sent = platform::socketSend(fd_, data + done, length - done);
        if (sent > 0) {
            done += std::size_t(sent);
            continue;
        }
        if (sent == 0 || !platform::socketRetryLater())
            break;
        if (waitFor(Direction::Out, deadline, stoppable) != Status::Done)
            break;
    }
    return done;
}
