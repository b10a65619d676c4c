/*
 * Wraps recv, send, sendmsg and poll without keeping any state of its own. A failure is described
 * only by errno, so socketRetryLater has to be asked on the same thread, right after the failed
 * call and before anything else can overwrite errno.
 */
#include "platform/socketio.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>

namespace platform {

long long socketReceive(std::intptr_t fd, std::uint8_t *to, std::size_t length)
{
    return ::recv(int(fd), to, length, 0);
}

long long socketSend(std::intptr_t fd, const std::uint8_t *from, std::size_t length)
{
    // No SIGPIPE when the broadcaster has gone: the failed count tells.
    return ::send(int(fd), from, length, MSG_NOSIGNAL);
}

long long socketSendPieces(std::intptr_t fd, const SendPiece *pieces, int count)
{
    iovec vectors[kMostSendPieces];
    // The array lives on the stack, so the count is cut to its size: of 600 pieces the first 512
    // go out, and the returned byte count tells the caller where to go on.
    count = std::min(count, kMostSendPieces);
    for (int i = 0; i < count; ++i)
        vectors[i] = {const_cast<std::uint8_t *>(pieces[i].data), pieces[i].length};
    msghdr message = {};
    message.msg_iov = vectors;
    // A negative count must become 0 here; converted directly to size_t it would turn into a huge
    // length.
    message.msg_iovlen = std::size_t(std::max(count, 0));
    return ::sendmsg(int(fd), &message, MSG_NOSIGNAL);
}

bool socketWaitAny(SocketWait *sockets, int count, int timeoutMs)
{
    pollfd entries[8];
    if (count < 0 || count > 8)
        return false;
    for (int i = 0; i < count; ++i)
        entries[i] = {int(sockets[i].fd), short((sockets[i].read ? POLLIN : 0) | (sockets[i].write ? POLLOUT : 0)), 0};
    if (::poll(entries, nfds_t(count), timeoutMs) < 0) {
        for (int i = 0; i < count; ++i)
            sockets[i].readable = sockets[i].writable = false;
        // An interrupted wait gives true with no socket marked ready, so the caller simply waits
        // again.
        return socketRetryLater();
    }
    for (int i = 0; i < count; ++i) {
        // poll reports these three even when they were not asked for. They mark only the
        // directions the caller wanted.
        const short failed = POLLERR | POLLHUP | POLLNVAL;
        sockets[i].readable = sockets[i].read && (entries[i].revents & (POLLIN | failed));
        sockets[i].writable = sockets[i].write && (entries[i].revents & (POLLOUT | failed));
    }
    return true;
}

bool socketRetryLater() { return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR; }

} // namespace platform
