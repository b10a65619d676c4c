// tavimo-bench-source: the capture server's wire stream for the relay benchmark's throughput
// runs, built once in memory and written with large blocking writes, so that the source is
// never what limits a path (the Qt simulator tops out near the forwarder's own rate).
//
//   tavimo-bench-source --clip <file.h264> [--loop N] [--raw]
//
// Listens on 127.0.0.1 (port printed first), serves one session: the video connection and,
// unless --raw, its leading byte and then the control connection (read and dropped); then the
// device header and the clip's packets N times (the configuration packet once, as a phone sends it
// once per encoding session), and closes. --raw: the bare Annex-B stream on one connection.
#include "benchnet.h"
#include "tools/capturesim/h264splitter.h"

#include <QFile>

#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

QByteArray be32(quint32 value)
{
    const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    return QByteArray(bytes, 4);
}

// One play of the clip as it goes on the wire.
QByteArray play(const QVector<StreamPacket> &packets, bool raw, bool withConfig)
{
    QByteArray bytes;
    qint64 frame = 0;
    for (const StreamPacket &packet : packets) {
        if (packet.config && !withConfig)
            continue;
        if (!raw) {
            quint64 word = packet.config ? quint64(1) << 63 : quint64(frame * 1000000 / 60);
            if (packet.keyFrame)
                word |= quint64(1) << 62;
            bytes += be32(quint32(word >> 32)) + be32(quint32(word)) + be32(quint32(packet.payload.size()));
        }
        bytes += packet.payload;
        frame += packet.config ? 0 : 1;
    }
    return bytes;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    for (qint64 done = 0; done < bytes.size();) {
        const ssize_t n = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QString clipPath;
    long loops = 1;
    bool raw = false;
    for (int i = 1; i < argc; ++i) {
        const std::string key = argv[i];
        if (key == "--clip" && i + 1 < argc)
            clipPath = QString::fromLocal8Bit(argv[++i]);
        else if (key == "--loop" && i + 1 < argc)
            loops = std::atol(argv[++i]);
        else if (key == "--raw")
            raw = true;
    }
    QFile file(clipPath);
    if (clipPath.isEmpty() || loops < 1 || !file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "usage: tavimo-bench-source --clip <file.h264> [--loop N] [--raw]\n");
        return 2;
    }
    const QVector<StreamPacket> packets = H264Splitter::packets(file.readAll());
    if (packets.isEmpty()) {
        std::fprintf(stderr, "tavimo-bench-source: no H.264 stream in %s\n", qPrintable(clipPath));
        return 1;
    }
    QByteArray first = play(packets, raw, true);
    const QByteArray again = play(packets, raw, false);
    if (!raw) {
        QByteArray header(1, '\0');
        header += QByteArray("Tavimo Bench Source").leftJustified(64, '\0');
        header += be32(0x68323634) + be32(1920) + be32(1080);
        first.prepend(header);
    }

    const int listener = benchnet::listenLoopback(0, 4);
    if (listener < 0)
        return 1;
    const int video = ::accept(listener, nullptr, nullptr);
    int control = -1;
    bool ok = true;
    if (!raw) {
        // The leading byte first: a relay opens its control connection only after it.
        ok = writeAll(video, first.left(1));
        first.remove(0, 1);
        control = ::accept(listener, nullptr, nullptr);
    }
    ::close(listener);
    std::thread drain;
    if (control >= 0) {
        drain = std::thread([control] {
            char scrap[256];
            while (::read(control, scrap, sizeof scrap) > 0) {
            }
        });
    }
    ok = ok && writeAll(video, first);
    for (long i = 1; ok && i < loops; ++i)
        ok = writeAll(video, again);
    ::shutdown(video, SHUT_WR);
    // Waits for the client to close, so nothing queued is thrown away.
    char scrap[256];
    while (::read(video, scrap, sizeof scrap) > 0) {
    }
    ::close(video);
    if (control >= 0) {
        ::shutdown(control, SHUT_RDWR);
        drain.join();
        ::close(control);
    }
    return ok ? 0 : 1;
}
