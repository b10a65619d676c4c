/*
 * Collects the relay's output in bytes_ at a pace the test chooses. The socket's read buffer size
 * doubles as the mode: 0 means reading freely, while a limit leaves bytes to the trickle timer or
 * unread.
 */
#include "slowreader.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

SlowReader::SlowReader()
{
    QObject::connect(&socket_, &QTcpSocket::readyRead, [this] {
        if (socket_.readBufferSize() == 0)
            bytes_ += socket_.readAll();
    });
    QObject::connect(&trickle_, &QTimer::timeout, [this] { bytes_ += socket_.readAll(); });
}

bool SlowReader::connectTo(quint16 port)
{
    // The window must be fixed before connecting, which Qt offers no way to do.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    const int window = kWindow;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return false;
    }
    return socket_.setSocketDescriptor(fd);
}

void SlowReader::trickle()
{
    socket_.setReadBufferSize(kTrickleBytes);
    trickle_.start(kTrickleMs);
}

void SlowReader::resume()
{
    // Bytes already buffered may bring no further readyRead, so they are collected here.
    trickle_.stop();
    socket_.setReadBufferSize(0);
    bytes_ += socket_.readAll();
}

const QByteArray &SlowReader::received()
{
    // Tests poll this during a pause; reading then would empty the buffer and let the relay send
    // on.
    if (socket_.readBufferSize() == 0)
        bytes_ += socket_.readAll();
    return bytes_;
}
