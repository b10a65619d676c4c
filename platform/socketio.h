#pragma once
// The few raw calls on a connected, non-blocking TCP socket that differ between POSIX and
// Winsock, for the relay's hot path. Plain C++ (no Qt).
#include <cstddef>
#include <cstdint>

namespace platform {

// Bytes received (> 0), 0 when the peer has closed, -1 on failure.
long long socketReceive(std::intptr_t fd, std::uint8_t *to, std::size_t length);
// Bytes sent, or -1 on failure. A peer that has gone never raises a signal.
long long socketSend(std::intptr_t fd, const std::uint8_t *from, std::size_t length);
// One piece of a gathered write.
struct SendPiece
{
    const std::uint8_t *data = nullptr;
    std::size_t length = 0;
};
// The most pieces one gathered write takes (within every system's own limit).
constexpr int kMostSendPieces = 512;
// Sends the pieces in order with one call, as far as the socket takes them (at most the first
// kMostSendPieces): bytes sent, or -1 on failure. A peer that has gone never raises a signal.
long long socketSendPieces(std::intptr_t fd, const SendPiece *pieces, int count);
// One socket of a wait: what to wait for, and afterwards what happened. A socket that has
// failed or been closed by its peer counts as ready, so the next call tells which.
struct SocketWait
{
    std::intptr_t fd = -1;
    bool read = false;
    bool write = false;
    bool readable = false;
    bool writable = false;
};
// Waits at most `timeoutMs` until one of the sockets is ready; false when the wait itself
// failed for good.
bool socketWaitAny(SocketWait *sockets, int count, int timeoutMs);
// Whether the last failed call may succeed later (no data yet, interrupted).
bool socketRetryLater();

} // namespace platform
