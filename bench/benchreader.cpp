// tavimo-bench-reader: the broadcaster's end of the relay benchmark. Reads one stream to its
// end and prints one JSON line: bytes, seconds from the first byte to the end, frames, and the
// latency of every frame the simulator stamped (receipt of the whole frame minus the send time,
// both on the steady clock), skipping the first --warmup frames.
//
//   tavimo-bench-reader --format flv|scrcpy (--connect <port> | --listen <port>) [--warmup N]
//
// flv: FLV tags (the relay, ffmpeg); scrcpy: the capture server's own wire format, read through
// a plain forwarder or straight from the simulator (video and control connections).
// With --listen the chosen port is printed first.
#include "benchnet.h"
#include "tools/capturesim/captureserver.h"


#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

qint64 now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int connectTo(int port)
{
    const int fd = benchnet::connectLoopback(port);
    if (fd < 0) {
        std::perror("connect");
        std::exit(1);
    }
    return fd;
}

// The receive buffer: small and fixed, so that the reader's own memory traffic stays in the
// cache and the reader is never what limits a path. need(n) makes sure n unread bytes are
// there (n at most the buffer's size); skip(n) passes n bytes, reading past what is there.
class Input
{
public:
    static constexpr size_t kSize = 256 * 1024;

    explicit Input(int fd) : m_fd(fd), m_buffer(kSize) {}

    bool need(size_t n)
    {
        while (m_end - m_pos < n) {
            if (m_pos > 0) {
                std::memmove(m_buffer.data(), m_buffer.data() + m_pos, m_end - m_pos);
                m_end -= m_pos;
                m_pos = 0;
            }
            if (!fill())
                return false;
        }
        return true;
    }
    const unsigned char *data() const { return m_buffer.data() + m_pos; }
    bool skip(size_t n)
    {
        while (n > m_end - m_pos) {
            n -= m_end - m_pos;
            m_pos = m_end = 0;
            if (!fill())
                return false;
        }
        m_pos += n;
        return true;
    }
    // Reads and drops whatever is left, to the end of the stream.
    void drain()
    {
        m_pos = m_end = 0;
        while (fill())
            m_pos = m_end = 0;
    }

    qint64 firstByte = 0;
    size_t total = 0;

private:
    bool fill()
    {
        const ssize_t got = read(m_fd, m_buffer.data() + m_end, m_buffer.size() - m_end);
        if (got <= 0)
            return false;
        if (firstByte == 0)
            firstByte = now();
        m_end += size_t(got);
        total += size_t(got);
        return true;
    }

    int m_fd;
    std::vector<unsigned char> m_buffer;
    size_t m_pos = 0;
    size_t m_end = 0;
};

quint32 be32(const unsigned char *p) { return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3]; }
quint32 be24(const unsigned char *p) { return quint32(p[0]) << 16 | quint32(p[1]) << 8 | p[2]; }

// How far into a frame the stamp is looked for: it sits in front of the picture.
constexpr size_t kStampWindow = 4096;

// The send time stamped into a frame's first `size` bytes, or -1.
qint64 stampIn(const unsigned char *unit, size_t size)
{
    const QByteArray &uuid = CaptureServer::stampUuid();
    const auto *end = unit + size;
    const auto *at = std::search(unit, end, uuid.constData(), uuid.constData() + uuid.size(),
                                 [](unsigned char a, char b) { return a == static_cast<unsigned char>(b); });
    if (at == end || at + uuid.size() + 16 > end)
        return -1;
    const std::string digits(reinterpret_cast<const char *>(at) + uuid.size(), 16);
    return qint64(std::stoull(digits, nullptr, 16));
}

double percentile(std::vector<qint64> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return double(values[index]) / 1000.0;
}

} // namespace

int main(int argc, char *argv[])
{
    std::string format = "flv";
    int connectPort = -1, listenPort = -1;
    long warmup = 60;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--format")
            format = argv[i + 1];
        else if (key == "--connect")
            connectPort = std::atoi(argv[i + 1]);
        else if (key == "--listen")
            listenPort = std::atoi(argv[i + 1]);
        else if (key == "--warmup")
            warmup = std::atol(argv[i + 1]);
    }
    if ((format != "flv" && format != "scrcpy") || (connectPort < 0) == (listenPort < 0)) {
        std::fprintf(stderr, "usage: tavimo-bench-reader --format flv|scrcpy (--connect <port> | --listen <port>) [--warmup N]\n");
        return 2;
    }

    int fd = -1;
    int control = -1;
    if (listenPort >= 0) {
        const int listener = benchnet::listenLoopback(listenPort, 1);
        if (listener < 0)
            return 1;
        fd = accept(listener, nullptr, nullptr);
        close(listener);
    } else {
        fd = connectTo(connectPort);
        if (format == "scrcpy")
            control = connectTo(connectPort);
    }

    Input in(fd);
    std::vector<qint64> latencies;
    long frames = 0;
    const auto frameDone = [&](qint64 stamp) {
        if (stamp < 0)
            return;
        if (frames++ >= warmup)
            latencies.push_back(now() - stamp);
    };

    if (format == "scrcpy") {
        if (in.need(1 + 76))
            in.skip(1 + 76);
        while (in.need(12)) {
            const size_t size = be32(in.data() + 8);
            in.skip(12);
            // The stamp lies within the frame's first bytes; the frame is whole once skipped.
            const size_t head = std::min(size, kStampWindow);
            if (!in.need(head))
                break;
            const qint64 stamp = stampIn(in.data(), head);
            if (!in.skip(size))
                break;
            frameDone(stamp);
        }
    } else {
        if (in.need(13))
            in.skip(13);
        while (in.need(11)) {
            const size_t size = be24(in.data() + 1);
            const bool video = in.data()[0] == 9;
            in.skip(11);
            const size_t head = std::min(size, kStampWindow);
            if (!in.need(head))
                break;
            const bool picture = video && size > 5 && in.data()[1] == 1;
            const qint64 stamp = picture ? stampIn(in.data(), head) : -1;
            if (!in.skip(size + 4))
                break;
            if (picture)
                frameDone(stamp);
        }
    }
    in.drain();
    const qint64 end = now();
    if (control >= 0)
        close(control);
    close(fd);

    std::printf("{\"bytes\": %zu, \"seconds\": %.6f, \"frames\": %ld, \"latency_us\": {\"p50\": %.1f, \"p99\": %.1f, \"max\": %.1f, \"count\": %zu}}\n",
                in.total, in.firstByte ? double(end - in.firstByte) / 1e9 : 0.0, frames,
                percentile(latencies, 0.50), percentile(latencies, 0.99), percentile(latencies, 1.0),
                latencies.size());
    return 0;
}
