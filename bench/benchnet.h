#pragma once
// Plain loopback TCP for the benchmark helpers (no Qt in their hot paths).
#include <netinet/in.h>

namespace benchnet {

sockaddr_in loopback(int port);
// Listens on 127.0.0.1:<port> (0: the system chooses) and prints the port on stdout; -1 on failure.
int listenLoopback(int port, int backlog);
// A connection to 127.0.0.1:<port>, or -1.
int connectLoopback(int port);

} // namespace benchnet
