#include "platform/socketio.h"

#include <winsock2.h>

#include <algorithm>
#include <climits>

namespace platform {

namespace {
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

bool socketWait(std::intptr_t fd, bool forWrite, int timeoutMs)
{
    WSAPOLLFD entry{SOCKET(fd), short(forWrite ? POLLOUT : POLLIN), 0};
    return ::WSAPoll(&entry, 1, timeoutMs) >= 0 || socketRetryLater();
}

bool socketRetryLater()
{
    const int error = ::WSAGetLastError();
    return error == WSAEWOULDBLOCK || error == WSAEINTR;
}

} // namespace platform
