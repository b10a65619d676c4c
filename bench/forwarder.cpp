// tavimo-bench-forwarder <listen-port> <upstream-port>: the plainest possible relay, for the
// benchmark's upper limit. Every connection accepted on 127.0.0.1:<listen-port> gets its own
// connection to 127.0.0.1:<upstream-port>; bytes are copied both ways, one thread per direction.
// Prints the listen port (useful with 0) and runs until killed.
#include "benchnet.h"

#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

constexpr size_t kBufferSize = 256 * 1024;

void noDelay(int fd)
{
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// Copies until the source ends, then passes the end on.
void pipeBytes(int from, int to)
{
    std::vector<char> buffer(kBufferSize);
    for (;;) {
        const ssize_t got = read(from, buffer.data(), buffer.size());
        if (got <= 0)
            break;
        for (ssize_t sent = 0; sent < got;) {
            const ssize_t n = write(to, buffer.data() + sent, size_t(got - sent));
            if (n <= 0) {
                shutdown(from, SHUT_RD);
                return;
            }
            sent += n;
        }
    }
    shutdown(to, SHUT_WR);
}

void serve(int client, int upstream)
{
    noDelay(client);
    noDelay(upstream);
    std::thread back(pipeBytes, client, upstream);
    pipeBytes(upstream, client);
    back.join();
    close(upstream);
    close(client);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: tavimo-bench-forwarder <listen-port> <upstream-port>\n");
        return 2;
    }
    const int upstreamPort = std::atoi(argv[2]);
    const int listener = benchnet::listenLoopback(std::atoi(argv[1]), 8);
    if (listener < 0)
        return 1;
    for (;;) {
        const int client = accept(listener, nullptr, nullptr);
        if (client < 0)
            continue;
        // Connected here, in accept order, so that the capture server sees its video and
        // control connections in the order the relay opened them.
        const int upstream = benchnet::connectLoopback(upstreamPort);
        if (upstream < 0) {
            close(client);
            continue;
        }
        std::thread(serve, client, upstream).detach();
    }
}
