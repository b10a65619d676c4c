/*
 * Blocking IPv4 sockets for the benchmark programs, kept to the loopback interface because both
 * ends take their address from one helper; the caller owns and closes each descriptor returned.
 */
#include "benchnet.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

namespace benchnet {

sockaddr_in loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

int listenLoopback(int port, int backlog)
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    if (listener < 0) {
        std::perror("socket");
        return -1;
    }
    const int on = 1;
    // Lets a fixed port be bound again while connections from an earlier run linger in TIME_WAIT.
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address = loopback(port);
    socklen_t length = sizeof address;
    // getsockname overwrites the requested address with the bound one, so port 0 has become the
    // real port when printed.
    if (bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || listen(listener, backlog) != 0
        || getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        std::perror("listen");
        close(listener);
        return -1;
    }
    std::printf("%d\n", ntohs(address.sin_port));
    // Piped stdout is block-buffered, so without the flush a parent waiting for the port could
    // hang; listening has already begun, so it may connect at once.
    std::fflush(stdout);
    return listener;
}

int connectLoopback(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    const sockaddr_in address = loopback(port);
    if (connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace benchnet
