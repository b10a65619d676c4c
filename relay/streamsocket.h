#pragma once
// A connected, non-blocking TCP socket read and written straight through its descriptor, for
// the relay's hot path. Reads land in one receive buffer that the caller parses in place, as
// many bytes per call as have arrived. Nothing here waits: the relay waits on all its sockets
// at once (platform::socketWaitAny) and then calls what is ready.
//
// Threads and ownership: used on one thread only. The descriptor belongs to the QTcpSocket it
// came from (which closes it); that socket must not be read or written while this one is in
// use.
#include "platform/socketio.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <memory>

class StreamSocket
{
public:
    enum class Status { Done, Later, Closed };

    // `pending` holds bytes that were taken off the socket before; they come first. A
    // negative descriptor is a socket that has already closed. `largestRead` is the most
    // bytes the caller needs buffered at once (0 for a socket whose input is thrown away).
    explicit StreamSocket(qintptr descriptor, std::size_t largestRead = 0, const QByteArray &pending = {});

    qintptr descriptor() const { return fd_; }

    // Reads what has arrived, making room for `length` bytes from data() on (at most
    // `largestRead`), and with `readAhead` for more behind them. Moves the buffered bytes, so
    // data() changes. Later: nothing has arrived.
    Status receive(std::size_t length, bool readAhead = true);
    const std::uint8_t *data() const { return buffer_.get() + begin_; }
    std::size_t buffered() const { return end_ - begin_; }
    // Drops `length` bytes of the buffered ones; data() stays valid until the next receive().
    void consume(std::size_t length) { begin_ += length; }
    // Reads and throws away whatever has arrived. Closed: the peer has gone.
    Status discardInput();

    // Sends what the socket takes now; -1 when the peer has gone.
    long long send(const std::uint8_t *data, std::size_t length);
    // Sends the pieces in order with one gathered write, as far as the socket takes them now;
    // -1 when the peer has gone.
    long long send(const platform::SendPiece *pieces, int count);

private:
    const qintptr fd_;
    std::size_t capacity_;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
};
