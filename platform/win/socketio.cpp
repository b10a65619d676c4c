/*
 * The Winsock side of the socket calls. Failures are kept in WSAGetLastError, not errno, so
 * socketRetryLater must follow the failed call directly, on the same thread.
 */
#include "platform/socketio.h"

#include <winsock2.h>

#include <algorithm>
#include <climits>

namespace platform {

namespace {
// Winsock takes an int length. A 3 GiB buffer is cut to 2147483647 bytes, which the caller sees as
// an ordinary short count.
int clampLength(std::size_t length) { return int(std::min<std::size_t>(length, INT_MAX)); }
} // namespace

long long socketReceive(std::intptr_t fd, std::uint8_t *to, std::size_t length)
{
    return ::recv(SOCKET(fd), reinterpret_cast<char *>(to), clampLength(length), 0);
}

long long socketSend(std::intptr_t fd, const std::uint8_t *from, std::size_t length)
{
    return ::send(SOCKET(fd), reinterpret_cast<const char *>(from), clampLength(length), 0);
}

long long socketSendPieces(std::intptr_t fd, const SendPiece *pieces, int count)
{
    WSABUF buffers[kMostSendPieces];
    count = std::min(count, kMostSendPieces);
    for (int i = 0; i < count; ++i) {
        buffers[i].buf = reinterpret_cast<CHAR *>(const_cast<std::uint8_t *>(pieces[i].data));
        buffers[i].len = ULONG(pieces[i].length);
    }
    DWORD sent = 0;
    // WSASend returns 0 for success and gives the byte count through `sent`, so both are turned
    // into the count-or--1 form of the other calls. A negative count becomes 0 buffers.
    if (::WSASend(SOCKET(fd), buffers, DWORD(std::max(count, 0)), &sent, 0, nullptr, nullptr) != 0)
        return -1;
    return (long long)sent;
}

bool socketWaitAny(SocketWait *sockets, int count, int timeoutMs)
{
    WSAPOLLFD entries[8];
    // Refused before the fixed array is touched; the readable and writable flags then keep their
    // former values.
    if (count < 0 || count > 8)
        return false;
    for (int i = 0; i < count; ++i)
        entries[i] = {SOCKET(sockets[i].fd),
                      short((sockets[i].read ? POLLRDNORM : 0) | (sockets[i].write ? POLLWRNORM : 0)), 0};
    if (::WSAPoll(entries, ULONG(count), timeoutMs) < 0) {
        for (int i = 0; i < count; ++i)
            sockets[i].readable = sockets[i].writable = false;
        return socketRetryLater();
    }
    for (int i = 0; i < count; ++i) {
        // A failure shows up in the directions asked for, so the next receive or send brings the
        // actual error out.
        const short failed = POLLERR | POLLHUP | POLLNVAL;
        sockets[i].readable = sockets[i].read && (entries[i].revents & (POLLRDNORM | failed));
        sockets[i].writable = sockets[i].write && (entries[i].revents & (POLLWRNORM | failed));
    }
    return true;
}

bool socketRetryLater()
{
    const int error = ::WSAGetLastError();
    return error == WSAEWOULDBLOCK || error == WSAEINTR;
}

} // namespace platform
