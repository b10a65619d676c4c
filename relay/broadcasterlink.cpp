/*
 * Bytes go straight to the socket only while the queue is empty; otherwise they join its end, so
 * order holds. A failed send or a closed input sets gone_, which is never cleared, and from then
 * on offer(), flush() and readInput() return false.
 */
#include "relay/broadcasterlink.h"

#include <algorithm>

bool BroadcasterLink::offer(const std::uint8_t *data, std::size_t length)
{
    const platform::SendPiece piece{data, length};
    return offer(&piece, 1);
}

bool BroadcasterLink::offer(const platform::SendPiece *pieces, int count)
{
    if (gone_)
        return false;
    std::size_t taken = 0;
    if (queue_.empty()) {
        const long long took = socket_.send(pieces, count);
        if (took < 0) {
            gone_ = true;
            return false;
        }
        taken = std::size_t(took);
        recordSent(taken);
    }
    // With pieces of 10 and 20 bytes and 15 taken, the first is skipped whole and the second is
    // queued from its byte 5 on.
    for (int i = 0; i < count; ++i) {
        const std::size_t skip = std::min(taken, pieces[i].length);
        taken -= skip;
        queue_.append(pieces[i].data + skip, pieces[i].length - skip);
    }
    return true;
}

bool BroadcasterLink::flush()
{
    while (!gone_ && !queue_.empty()) {
        const SendQueue::Run run = queue_.front();
        const long long sent = socket_.send(run.data, run.length);
        if (sent < 0) {
            gone_ = true;
            break;
        }
        queue_.pop(std::size_t(sent));
        recordSent(std::size_t(sent));
        if (std::size_t(sent) < run.length)
            break;
    }
    return !gone_;
}

void BroadcasterLink::recordSent(std::size_t bytes)
{
    // A send that took nothing must not restart the timer, or a paused broadcaster would keep
    // looking merely slow and hold the phone back.
    if (bytes == 0)
        return;
    sent_ += bytes;
    sinceProgress_.restart();
}

bool BroadcasterLink::readInput()
{
    if (!gone_ && socket_.discardInput() == StreamSocket::Status::Closed)
        gone_ = true;
    return !gone_;
}
