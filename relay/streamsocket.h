#pragma once
// A connected TCP socket read and written straight through its descriptor, for the relay's
// hot path. Reads land in one receive buffer that the caller parses in place, as many bytes
// per call as have arrived; writes go out with no copy into Qt's write buffer, which would
// grow without bound while a broadcaster does not read: what the socket does not take within
// the time limit is not sent.
//
// Threads and ownership: used on one thread only. The descriptor belongs to the QTcpSocket it
// came from (which closes it); that socket must not be read or written while this one is in
// use. Every wait is cut into short slices so that a stop request is seen within one slice.
#include <QByteArray>
#include <QDeadlineTimer>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

class StreamSocket
{
public:
    enum class Status { Done, TimedOut, Closed, Stopped };

    // `pending` holds bytes that were taken off the socket before; they come first. A
    // negative descriptor is a socket that has already closed. `largestRead` is the most
    // bytes fill() is asked for at once (0 for a socket that is only written).
    StreamSocket(qintptr descriptor, const std::atomic<bool> &stop, std::size_t largestRead = 0,
                 const QByteArray &pending = {});

    // Waits until `length` bytes are buffered (at most `largestRead`), reading whatever has
    // arrived besides, within reason. Moves the buffered bytes, so data() changes.
    Status fill(std::size_t length, QDeadlineTimer deadline);
    const std::uint8_t *data() const { return buffer_.get() + begin_; }
    std::size_t buffered() const { return end_ - begin_; }
    // Drops `length` bytes of the buffered ones; data() stays valid until the next fill().
    void consume(std::size_t length) { begin_ += length; }

    // Sends the bytes in order until all are taken or `deadline` passes, the peer goes away or
    // (when `stoppable`) a stop is requested. Gives the count the socket took.
    std::size_t write(const std::uint8_t *data, std::size_t length, QDeadlineTimer deadline, bool stoppable);

private:
    enum class Direction { In, Out };
    // Waits for the socket to be readable or writable, one slice at most.
    Status waitFor(Direction direction, const QDeadlineTimer &deadline, bool stoppable);

    const qintptr fd_;
    const std::atomic<bool> &stop_;
    std::size_t capacity_;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
};
