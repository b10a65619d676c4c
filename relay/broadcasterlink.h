#pragma once
// The relay's side of the broadcaster's connection: tags go out at once as far as the socket
// takes them, the rest waits in a queue, in order, until the socket is writable again. The
// broadcaster never sends anything the relay needs; what it does send is read and thrown away,
// which is also how a broadcaster that has gone is noticed while the phone is silent.
//
// Threads and ownership: used on the relay's thread only; owns its queue, not the descriptor.
#include "platform/socketio.h"
#include "relay/sendqueue.h"
#include "relay/streamsocket.h"

#include <QElapsedTimer>

#include <cstddef>
#include <cstdint>

class BroadcasterLink
{
public:
    explicit BroadcasterLink(qintptr descriptor) : socket_(descriptor) { sinceProgress_.start(); }

    qintptr descriptor() const { return socket_.descriptor(); }
    // Sends or queues the bytes; false once the broadcaster has gone (then nothing is taken).
    bool offer(const std::uint8_t *data, std::size_t length);
    // The same for pieces that leave in order with one gathered write; only what the socket
    // does not take is copied into the queue.
    bool offer(const platform::SendPiece *pieces, int count);
    // Sends queued bytes until the socket takes no more; false once the broadcaster has gone.
    bool flush();
    // Reads what the broadcaster sent; false once it has gone.
    bool readInput();

    std::size_t queued() const { return queue_.size(); }
    bool gone() const { return gone_; }
    // Bytes the socket has taken so far.
    std::uint64_t sent() const { return sent_; }
    // Milliseconds since the socket last took bytes (or since the link was made).
    qint64 sinceProgressMs() const { return sinceProgress_.elapsed(); }

private:
    void recordSent(std::size_t bytes);

    StreamSocket socket_;
    SendQueue queue_;
    QElapsedTimer sinceProgress_;
    std::uint64_t sent_ = 0;
    bool gone_ = false;
};
