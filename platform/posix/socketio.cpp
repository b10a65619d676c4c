#include "platform/socketio.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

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

bool socketWait(std::intptr_t fd, bool forWrite, int timeoutMs)
{
    pollfd entry{int(fd), short(forWrite ? POLLOUT : POLLIN), 0};
    return ::poll(&entry, 1, timeoutMs) >= 0 || socketRetryLater();
}

bool socketRetryLater() { return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR; }

} // namespace platform
