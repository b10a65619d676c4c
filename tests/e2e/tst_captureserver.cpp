// The simulator's wire bytes, read with a plain socket as a relay would read them.
#include "testenv.h"
#include "tools/capturesim/captureserver.h"

#include <QProcess>
#include <QSignalSpy>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QtEndian>
#include <QtTest>

#include <chrono>
#include <memory>

namespace {

struct WirePacket {
    bool config = false;
    bool keyFrame = false;
    qint64 pts = 0;
    QByteArray payload;
    int headerAt = 0; // offset of its 12-byte header in the stream
};

// What a client saw on the video connection, cut into its parts.
struct Wire {
    QByteArray leading;
    QByteArray name;
    quint32 codec = 0;
    QSize size;
    QVector<WirePacket> packets;
    QByteArray tail; // bytes after the last whole packet
};

Wire parseWire(const QByteArray &bytes, int oversizedLimit = 0x200000)
{
    Wire wire;
    wire.leading = bytes.left(1);
    const QByteArray header = bytes.mid(1, 76);
    if (header.size() < 76) {
        wire.tail = header;
        return wire;
    }
    wire.name = header.left(64);
    wire.codec = qFromBigEndian<quint32>(header.constData() + 64);
    wire.size = QSize(int(qFromBigEndian<quint32>(header.constData() + 68)),
                      int(qFromBigEndian<quint32>(header.constData() + 72)));
    int at = 77;
    while (at + 12 <= bytes.size()) {
        const quint64 word = qFromBigEndian<quint64>(bytes.constData() + at);
        const qint64 size = qFromBigEndian<quint32>(bytes.constData() + at + 8);
        if (size > oversizedLimit * 4 || at + 12 + size > bytes.size())
            break;
        wire.packets.append({bool(word >> 63), bool((word >> 62) & 1),
                             qint64(word & ((quint64(1) << 62) - 1)), bytes.mid(at + 12, int(size)), at});
        at += 12 + int(size);
    }
    wire.tail = bytes.mid(at);
    return wire;
}

// The NAL units of an Annex-B stream, without start codes and trailing zero bytes: cut at
// every 00 00 01, independently of the simulator's splitter.
QByteArrayList nalUnits(const QByteArray &stream)
{
    QByteArrayList units;
    const QByteArray startCode = QByteArray::fromHex("000001");
    int at = stream.indexOf(startCode);
    while (at >= 0) {
        const int begin = at + 3;
        const int next = stream.indexOf(startCode, begin);
        int end = next < 0 ? stream.size() : next;
        while (end > begin && stream.at(end - 1) == '\0')
            --end;
        units.append(stream.mid(begin, end - begin));
        at = next;
    }
    return units;
}

QVector<StreamPacket> clipPackets(const QString &name)
{
    return H264Splitter::packets(testenv::readFile(testenv::buildDir() + "/clips/" + name + ".h264"));
}

int frameCount(const QVector<StreamPacket> &packets)
{
    return int(std::count_if(packets.begin(), packets.end(), [](const StreamPacket &p) { return !p.config; }));
}

// Whole frame packets received, oversized ones left out.
int frameCount(const Wire &wire)
{
    return int(std::count_if(wire.packets.begin(), wire.packets.end(), [](const WirePacket &p) {
        return !p.config && p.payload.size() < 0x200000;
    }));
}

// A client of the simulator: the video connection, then the control connection.
class Client
{
public:
    explicit Client(quint16 port)
    {
        QObject::connect(&video, &QTcpSocket::readyRead, [this] {
            received += video.readAll();
            readEnds.append(received.size());
        });
        video.connectToHost(QHostAddress::LocalHost, port);
    }
    void openControl(quint16 port) { control.connectToHost(QHostAddress::LocalHost, port); }
    bool closedByServer() const { return video.state() == QAbstractSocket::UnconnectedState; }

    bool readEndsWithin(int from, int to) const
    {
        return std::any_of(readEnds.begin(), readEnds.end(), [=](int end) { return end > from && end < to; });
    }

    QTcpSocket video;
    QTcpSocket control;
    QByteArray received;
    QVector<int> readEnds; // stream offsets at which a read ended
};

} // namespace

Q_DECLARE_METATYPE(CaptureFault)
Q_DECLARE_METATYPE(AudioAnswer)

class TestCaptureServer : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<CaptureServer> start(const QString &clip, CaptureServerOptions options)
    {
        auto server = std::make_unique<CaptureServer>(clipPackets(clip), options);
        if (!server->listen())
            return nullptr;
        return server;
    }

private slots:
    void servesClipsAsThePhoneDoes_data()
    {
        QTest::addColumn<QString>("clip");
        QTest::addColumn<QVector<QSize>>("configSizes");
        QTest::newRow("one slice per frame") << "single" << QVector<QSize>{{1280, 720}};
        QTest::newRow("four slices per frame") << "slices" << QVector<QSize>{{1280, 720}};
        QTest::newRow("rotation") << "rotate" << QVector<QSize>{{1280, 720}, {720, 1280}};
    }
    void servesClipsAsThePhoneDoes()
    {
        QFETCH(QString, clip);
        QFETCH(QVector<QSize>, configSizes);
        CaptureServerOptions options;
        options.fast = true;
        options.fps = 50;
        options.deviceName = QStringLiteral("Pixel Sim");
        auto server = start(clip, options);
        QVERIFY(server);
        QSignalSpy finished(server.get(), &CaptureServer::finished);

        Client client(server->port());
        // The leading byte comes alone; the device header waits for the control connection.
        QTRY_COMPARE_WITH_TIMEOUT(client.received.size(), 1, 5000);
        client.openControl(server->port());
        QTRY_VERIFY_WITH_TIMEOUT(client.closedByServer(), 10000);
        QCOMPARE(finished.count(), 1);

        const Wire wire = parseWire(client.received);
        QCOMPARE(wire.leading, QByteArray(1, '\0'));
        QCOMPARE(wire.name, QByteArray("Pixel Sim").leftJustified(64, '\0'));
        QCOMPARE(wire.codec, 0x68323634u);
        QCOMPARE(wire.size, configSizes.first());
        QVERIFY(wire.tail.isEmpty());

        QVERIFY(wire.packets.first().config);
        int frames = 0, keys = 0, configs = 0;
        for (const WirePacket &packet : wire.packets) {
            if (packet.config) {
                QVERIFY(configs < configSizes.size());
                QVERIFY(packet.payload.startsWith(QByteArray::fromHex("0000000167")));
                const int pps = packet.payload.indexOf(QByteArray::fromHex("0000000168"));
                QVERIFY(pps > 0);
                QCOMPARE(H264Splitter::spsPictureSize(packet.payload.mid(4, pps - 4)), configSizes[configs]);
                QCOMPARE(packet.pts, 0);
                QVERIFY(!packet.keyFrame);
                ++configs;
                continue;
            }
            QVERIFY(packet.payload.startsWith(QByteArray::fromHex("00000001")));
            QCOMPARE(packet.pts, qint64(frames) * 20000); // 50 fps
            keys += packet.keyFrame ? 1 : 0;
            ++frames;
        }
        QCOMPARE(configs, configSizes.size());
        QCOMPARE(frames, 120);
        // -g 60: a key frame every 60 frames, and at the start of each encoded part.
        QCOMPARE(keys, 2);
    }

    void injectsFaults_data()
    {
        QTest::addColumn<CaptureFault>("fault");
        QTest::addColumn<bool>("closesItself");
        QTest::addColumn<int>("frames");      // whole frames received
        QTest::addColumn<int>("oversized");   // packets of 2 MiB or more
        QTest::addColumn<int>("tailBytes");   // bytes that are no whole packet (or device header)
        QTest::newRow("close mid-stream") << CaptureFault::CloseMidStream << true << 10 << 0 << 0;
        QTest::newRow("stall") << CaptureFault::Stall << false << 10 << 0 << 0;
        QTest::newRow("oversized") << CaptureFault::Oversized << true << 120 << 1 << 0;
        QTest::newRow("garbage") << CaptureFault::Garbage << true << 10 << 0 << 4096;
        QTest::newRow("split header") << CaptureFault::SplitHeader << true << 120 << 0 << 0;
        // 40 of the 76 device header bytes, then silence.
        QTest::newRow("short header") << CaptureFault::ShortHeader << false << 0 << 0 << 40;
        // The device name, then the connections close: no codec header.
        QTest::newRow("no codec header") << CaptureFault::NoCodecHeader << true << 0 << 0 << 64;
    }
    void injectsFaults()
    {
        QFETCH(CaptureFault, fault);
        QFETCH(bool, closesItself);
        QFETCH(int, frames);
        QFETCH(int, oversized);
        QFETCH(int, tailBytes);
        CaptureServerOptions options;
        options.fast = true;
        options.fault = fault;
        options.faultAfter = 10;
        auto server = start(QStringLiteral("single"), options);
        QVERIFY(server);
        QSignalSpy finished(server.get(), &CaptureServer::finished);
        Client client(server->port());
        client.openControl(server->port());

        if (closesItself) {
            QTRY_VERIFY_WITH_TIMEOUT(client.closedByServer(), 10000);
        } else {
            // Stalled: what comes before the fault arrives, the connection stays up until the
            // client leaves, and only then does the server finish.
            QTRY_VERIFY_WITH_TIMEOUT(frameCount(parseWire(client.received)) == frames
                                         && parseWire(client.received).tail.size() == tailBytes,
                                     10000);
            QVERIFY(!client.closedByServer());
            QCOMPARE(finished.count(), 0);
            client.video.close();
            client.control.close();
        }
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 5000);

        const Wire wire = parseWire(client.received);
        QCOMPARE(wire.leading, QByteArray(1, '\0'));
        if (fault != CaptureFault::ShortHeader && fault != CaptureFault::NoCodecHeader)
            QCOMPARE(wire.size, QSize(1280, 720));
        const int framesSeen = frameCount(wire);
        const int oversizedSeen = int(std::count_if(wire.packets.begin(), wire.packets.end(), [](const WirePacket &p) {
            return p.payload.size() >= 0x200000;
        }));
        QCOMPARE(framesSeen, frames);
        QCOMPARE(oversizedSeen, oversized);
        QCOMPARE(wire.tail.size(), tailBytes);
        if (fault == CaptureFault::SplitHeader) {
            // The device header and every packet header reached the client in two reads or more.
            QVERIFY(client.readEndsWithin(1, 77));
            for (const WirePacket &packet : wire.packets)
                QVERIFY(client.readEndsWithin(packet.headerAt, packet.headerAt + 12));
        }
    }

    // RESET_VIDEO on the control connection: the next packets are a configuration packet
    // (sent again although unchanged) and the clip's first key frame; times go on.
    void startsOverOnResetVideo()
    {
        const QVector<StreamPacket> clip = clipPackets(QStringLiteral("single"));
        CaptureServerOptions options;
        options.loops = 100;
        auto server = start(QStringLiteral("single"), options);
        QVERIFY(server);
        QSignalSpy resets(server.get(), &CaptureServer::videoReset);
        Client client(server->port());
        client.openControl(server->port());
        QTRY_VERIFY_WITH_TIMEOUT(parseWire(client.received).packets.size() >= 20, 10000);
        const int before = parseWire(client.received).packets.size();
        client.control.write(QByteArray(1, char(17)));
        QVERIFY(resets.wait(5000));
        QTRY_VERIFY_WITH_TIMEOUT(parseWire(client.received).packets.size() >= before + 10, 10000);

        const Wire wire = parseWire(client.received);
        int reset = -1;
        for (int i = 1; i < wire.packets.size() && reset < 0; ++i) {
            if (wire.packets[i].config)
                reset = i;
        }
        QVERIFY(reset >= before);
        QCOMPARE(wire.packets[reset].payload, clip.first().payload);
        QVERIFY(wire.packets[reset + 1].keyFrame);
        QCOMPARE(wire.packets[reset + 1].payload, clip.at(1).payload);
        QVERIFY(wire.packets[reset + 1].pts > wire.packets[reset - 1].pts);
        QCOMPARE(resets.count(), 1);
    }

    void turnsAwayThirdConnection()
    {
        CaptureServerOptions options;
        options.fault = CaptureFault::Stall;
        options.faultAfter = 0;
        auto server = start(QStringLiteral("single"), options);
        QVERIFY(server);
        Client client(server->port());
        client.openControl(server->port());
        QTRY_COMPARE_WITH_TIMEOUT(client.control.state(), QAbstractSocket::ConnectedState, 5000);
        QTcpSocket third;
        third.connectToHost(QHostAddress::LocalHost, server->port());
        QTRY_COMPARE_WITH_TIMEOUT(third.state(), QAbstractSocket::UnconnectedState, 5000);
        QVERIFY(!client.closedByServer());
    }

    void splitsAdts()
    {
        QString error;
        const AacClip clip = AdtsSplitter::split(testenv::readFile(testenv::buildDir() + "/clips/tone.aac"), &error);
        QVERIFY2(!clip.frames.isEmpty(), qPrintable(error));
        // AAC-LC (2), 48000 Hz (index 3), 2 channels: 00010 0011 0010 000.
        QCOMPARE(clip.config, QByteArray::fromHex("1190"));
        QCOMPARE(clip.sampleRate, 48000);
        QCOMPARE(clip.channels, 2);
        // 4 s of sound and the encoder's priming frame, at most one more for the tail.
        QVERIFY(clip.frames.size() >= 188 && clip.frames.size() <= 190);
        QVERIFY(AdtsSplitter::split(QByteArray("not adts at all"), &error).frames.isEmpty());
        QVERIFY(!error.isEmpty());
    }

    // With audio=true the connections come in the order video, audio, control; the audio
    // connection begins with the codec id, then (when the phone captures) the configuration
    // packet and the frames, paced in real time, their times on the video's clock.
    void sendsSoundOnItsConnection_data()
    {
        QTest::addColumn<AudioAnswer>("answer");
        QTest::addColumn<quint32>("codecId");
        QTest::newRow("sound") << AudioAnswer::Aac << 0x00616163u;
        QTest::newRow("phone cannot capture") << AudioAnswer::Unsupported << 0u;
        QTest::newRow("configuration error") << AudioAnswer::Error << 1u;
    }
    void sendsSoundOnItsConnection()
    {
        QFETCH(AudioAnswer, answer);
        QFETCH(quint32, codecId);
        const AacClip sound = AdtsSplitter::split(testenv::readFile(testenv::buildDir() + "/clips/tone.aac"));
        CaptureServerOptions options;
        options.audio = answer;
        options.loops = 100;
        auto server = start(QStringLiteral("single"), options);
        QVERIFY(server);
        server->setAudioClip(sound);
        Client client(server->port());
        QTRY_COMPARE_WITH_TIMEOUT(client.received.size(), 1, 5000);
        QTcpSocket audio;
        QByteArray heard;
        QObject::connect(&audio, &QTcpSocket::readyRead, [&] { heard += audio.readAll(); });
        audio.connectToHost(QHostAddress::LocalHost, server->port());
        QVERIFY(audio.waitForConnected(5000));
        client.openControl(server->port());
        QElapsedTimer clock;
        clock.start();
        QTRY_VERIFY_WITH_TIMEOUT(parseWire(client.received).packets.size() > 30, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(heard.size() >= 4, 5000);
        QCOMPARE(qFromBigEndian<quint32>(heard.constData()), codecId);
        if (answer != AudioAnswer::Aac) {
            // Half a second of video has gone out: sound would have come with it.
            QCOMPARE(heard.size(), 4);
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(clock.elapsed() >= 1000, 5000);
        const qint64 elapsedUs = clock.elapsed() * 1000;
        // The packets share the video's header: configuration first, then frames.
        const Wire wire = parseWire(QByteArray(77, '\0') + heard.mid(4));
        QVERIFY(wire.packets.size() > 2);
        QVERIFY(wire.packets.first().config);
        QCOMPARE(wire.packets.first().payload, sound.config);
        for (int i = 1; i < wire.packets.size(); ++i) {
            const WirePacket &packet = wire.packets[i];
            QVERIFY(!packet.config);
            QCOMPARE(packet.pts, qint64(i - 1) * 1024 * 1000000 / 48000);
            QCOMPARE(packet.payload, sound.frames.at((i - 1) % sound.frames.size()));
        }
        // Real-time pace: never ahead of the clock, and not far behind it.
        const qint64 lastPts = wire.packets.last().pts;
        QVERIFY2(lastPts <= elapsedUs + 50000, qPrintable(QString::number(lastPts)));
        QVERIFY2(lastPts >= 500000, qPrintable(QString::number(lastPts)));
    }

    void commandSendsTheWholeClipBeforeItEnds()
    {
        // The process quits when the session is over; nothing queued may be lost on the way.
        QProcess sim;
        sim.start(testenv::buildDir() + "/tools/capturesim/tavimo-capturesim",
                  {"--fast", "--loop", "3", "--clip", testenv::buildDir() + "/clips/slices.h264"});
        QVERIFY(sim.waitForStarted(5000));
        QTRY_VERIFY_WITH_TIMEOUT(sim.canReadLine(), 5000);
        const quint16 port = quint16(sim.readLine().trimmed().toUInt());
        QVERIFY(port > 0);
        Client client(port);
        client.openControl(port);
        QTRY_VERIFY_WITH_TIMEOUT(client.closedByServer(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(sim.state(), QProcess::NotRunning, 5000);
        QCOMPARE(sim.exitCode(), 0);
        const Wire wire = parseWire(client.received);
        QCOMPARE(frameCount(clipPackets(QStringLiteral("slices"))) * 3,
                 int(std::count_if(wire.packets.begin(), wire.packets.end(), [](const WirePacket &p) { return !p.config; })));
        QVERIFY(wire.tail.isEmpty());
        // Unchanged parameter sets are not sent again when the clip starts over.
        QCOMPARE(std::count_if(wire.packets.begin(), wire.packets.end(), [](const WirePacket &p) { return p.config; }), 1);
    }

    void rawStreamIsTheBareClip()
    {
        // The clip file's NAL units as ffmpeg wrote them, twice: the rotation's second
        // parameter sets and the first ones again at the loop are all in it. (A start code may
        // grow from 3 to 4 bytes, as frames begin with 4.)
        const QByteArray clip = testenv::readFile(testenv::buildDir() + QStringLiteral("/clips/rotate.h264"));
        QVERIFY(clip.size() > 1000);
        CaptureServerOptions options;
        options.fast = true;
        options.raw = true;
        options.loops = 2;
        auto server = start(QStringLiteral("rotate"), options);
        QVERIFY(server);
        Client client(server->port());
        QTRY_VERIFY_WITH_TIMEOUT(client.closedByServer(), 10000);
        const QByteArrayList units = nalUnits(clip);
        QVERIFY(units.size() > 120);
        const QByteArrayList received = nalUnits(client.received);
        QCOMPARE(received.size(), units.size() * 2);
        QVERIFY(received == units + units);
    }

    void stampsSendTimeIntoFrames()
    {
        const auto now = [] {
            return std::chrono::duration_cast<std::chrono::nanoseconds>(
                       std::chrono::steady_clock::now().time_since_epoch()).count();
        };
        const QVector<StreamPacket> packets = clipPackets(QStringLiteral("single"));
        CaptureServerOptions options;
        options.stamp = true;
        options.fps = 1000;
        const qint64 before = now();
        auto server = start(QStringLiteral("single"), options);
        QVERIFY(server);
        Client client(server->port());
        client.openControl(server->port());
        QTRY_VERIFY_WITH_TIMEOUT(client.closedByServer(), 10000);
        const qint64 after = now();

        const Wire wire = parseWire(client.received);
        QCOMPARE(wire.packets.size(), packets.size());
        qint64 previous = before;
        for (int i = 0; i < packets.size(); ++i) {
            const QByteArray &payload = wire.packets[i].payload;
            if (packets[i].config) {
                QCOMPARE(payload, packets[i].payload);
                continue;
            }
            const int uuidAt = payload.indexOf(CaptureServer::stampUuid());
            QCOMPARE(uuidAt, 7); // start code, SEI header, payload type, size
            bool ok = false;
            const qint64 stamp = payload.mid(uuidAt + 16, 16).toLongLong(&ok, 16);
            QVERIFY(ok);
            QVERIFY(stamp >= previous && stamp <= after);
            previous = stamp;
            // The SEI unit: start code 4, header 3, UUID 16, 16 digits, stop bit 1.
            QCOMPARE(payload.mid(40), packets[i].payload);
        }
    }
};

QTEST_GUILESS_MAIN(TestCaptureServer)
#include "tst_captureserver.moc"
