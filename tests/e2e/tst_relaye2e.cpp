// The relay command between the capture-server simulator and ffmpeg as the broadcaster, all as
// real processes: every frame must decode to exactly the source's picture, at the right size,
// and the state codes must tell what happened.
#include "relaystream.h"
#include "slowreader.h"
#include "soundcheck.h"
#include "standinforward.h"
#include "testenv.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QtTest>

#include <cmath>
#include <csignal>

namespace {

enum class Broadcaster {
    None,       // nobody connects
    Decode,     // ffmpeg decodes everything to per-frame hashes
    Leave,      // ffmpeg leaves after 30 frames
    Connect,    // ffmpeg connects; what it gets is not a stream to check
    Visit,      // a socket connects and leaves once the stream runs
};

// Decoded frames, as ffmpeg reports them: one hash and one picture size per frame.
struct Decoded {
    QStringList hashes;
    QStringList sizes;
    QStringList errors;
};

QString tool(const QString &path) { return testenv::buildDir() + path; }
QString clipPath(const QString &clip) { return testenv::buildDir() + "/clips/" + clip + ".h264"; }

QStringList decodeArguments(const QString &input)
{
    // level+ prefixes every log line with its level; showinfo logs each frame's size.
    return {"-nostdin", "-hide_banner", "-nostats", "-loglevel", "level+info", "-i", input,
            "-fps_mode", "passthrough", "-vf", "showinfo", "-f", "framemd5", "-"};
}

Decoded parseDecode(const QByteArray &out, const QByteArray &err)
{
    Decoded decoded;
    for (const QByteArray &line : out.split('\n')) {
        if (!line.isEmpty() && !line.startsWith('#'))
            decoded.hashes << QString::fromLatin1(line.split(',').last().trimmed());
    }
    static const QRegularExpression frameSize(QStringLiteral("showinfo.* s:(\\d+x\\d+) "));
    for (const QByteArray &line : err.split('\n')) {
        const QString text = QString::fromUtf8(line);
        if (text.startsWith(QLatin1String("[error]")) || text.startsWith(QLatin1String("[fatal]")))
            decoded.errors << text;
        const QRegularExpressionMatch match = frameSize.match(text);
        if (match.hasMatch())
            decoded.sizes << match.captured(1);
    }
    return decoded;
}

QVector<int> codesOf(const QByteArray &out)
{
    QVector<int> codes;
    for (const QByteArray &line : out.split('\n')) {
        if (!line.trimmed().isEmpty())
            codes << line.trimmed().toInt();
    }
    return codes;
}

void stopProcess(QProcess &process)
{
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// A broadcaster that keeps everything it receives.
struct Watcher
{
    Watcher()
    {
        QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [this] { received += socket.readAll(); });
    }
    QTcpSocket socket;
    QByteArray received;
};

// The simulator and the relay of one case, ended with it.
struct Session
{
    ~Session()
    {
        stopProcess(relay);
        stopProcess(sim);
    }
    QProcess sim;
    QProcess relay;
};

// Starts the simulator; the port it listens on, 0 when it did not start.
quint16 startSimulator(QProcess &sim, const QStringList &arguments)
{
    sim.start(tool("/tools/capturesim/tavimo-capturesim"), arguments);
    QDeadlineTimer deadline(5000);
    while (!sim.canReadLine() && sim.state() != QProcess::NotRunning && !deadline.hasExpired())
        sim.waitForReadyRead(100);
    return sim.canReadLine() ? quint16(sim.readLine().trimmed().toUInt()) : 0;
}

// What a broadcaster received, as a file for ffmpeg; empty when it cannot be written.
QString saveFlv(const QTemporaryDir &scratch, const QByteArray &received)
{
    const QString flv = scratch.filePath("received.flv");
    QFile file(flv);
    return file.open(QIODevice::WriteOnly) && file.write(received) == received.size() ? flv : QString();
}

} // namespace

Q_DECLARE_METATYPE(Broadcaster)

class TestRelayE2e : public QObject
{
    Q_OBJECT
private:
    QHash<QString, Decoded> m_sources;

    const Decoded &source(const QString &clip)
    {
        if (!m_sources.contains(clip)) {
            QProcess ffmpeg;
            ffmpeg.start(QStringLiteral("ffmpeg"), decodeArguments(clipPath(clip)));
            ffmpeg.waitForFinished(60000);
            m_sources.insert(clip, parseDecode(ffmpeg.readAllStandardOutput(), ffmpeg.readAllStandardError()));
        }
        return m_sources[clip];
    }

    // Starts the relay command, its codes collected into `out`; true once it listens. The last
    // two arguments are the listen port and the device port.
    bool startRelay(QProcess &relay, QByteArray &out, const QStringList &arguments)
    {
        connect(&relay, &QProcess::readyReadStandardOutput, this, [&] { out += relay.readAllStandardOutput(); });
        relay.start(tool("/tools/relay/tavimo-relay"), arguments);
        const quint16 listenPort = quint16(arguments.at(arguments.size() - 2).toUInt());
        QDeadlineTimer deadline(5000);
        while (relay.waitForStarted(100) && !testenv::tcpListening(listenPort) && !deadline.hasExpired())
            QTest::qWait(20);
        return testenv::tcpListening(listenPort);
    }

private slots:
    void initTestCase()
    {
        for (const QString &path : {tool("/tools/capturesim/tavimo-capturesim"), tool("/tools/relay/tavimo-relay")})
            QVERIFY2(QFile::exists(path), qPrintable(path + " is not built"));
        for (const QString clip : {"single", "slices", "rotate", "busy", "sparse"}) {
            const int frames = clip == QLatin1String("sparse") ? 300 : 120;
            QCOMPARE(source(clip).hashes.size(), frames);
            QCOMPARE(source(clip).sizes.size(), frames);
            QVERIFY(source(clip).errors.isEmpty());
        }
    }

    void relaysAndReports_data()
    {
        QTest::addColumn<QString>("clip");
        QTest::addColumn<QStringList>("simArguments"); // empty: nothing on the device port
        QTest::addColumn<Broadcaster>("broadcaster");
        QTest::addColumn<int>("signal");        // sent to the relay once code 6 is out (or at once)
        QTest::addColumn<QVector<int>>("codes");
        QTest::addColumn<bool>("wholeClip");    // every frame of the clip must be decoded

        const QStringList fast{"--fast"};
        const QStringList paced{"--loop", "1000"};
        const QVector<int> phoneClosed{20, 0, 2, 6, 4, 7};
        const QVector<int> stopped{20, 0, 2, 6, 7};

        // The simulator hangs up after the clip, which the relay reports as the phone side closing.
        QTest::newRow("one slice per frame") << "single" << fast << Broadcaster::Decode << 0 << phoneClosed << true;
        QTest::newRow("four slices per frame") << "slices" << fast << Broadcaster::Decode << 0 << phoneClosed << true;
        QTest::newRow("rotation to portrait") << "rotate" << fast << Broadcaster::Decode << 0 << phoneClosed << true;
        QTest::newRow("headers split across writes") << "slices" << QStringList{"--fault", "split-header"}
                                                     << Broadcaster::Decode << 0 << phoneClosed << true;
        QTest::newRow("stop with SIGINT") << "single" << paced << Broadcaster::Decode << SIGINT << stopped << false;
        QTest::newRow("stop with SIGTERM") << "rotate" << paced << Broadcaster::Decode << SIGTERM << stopped << false;
        QTest::newRow("stop while the phone stalls")
            << "single" << QStringList{"--fault", "stall", "--fault-after", "30"} << Broadcaster::Decode
            << SIGINT << stopped << false;
        QTest::newRow("stop before a broadcaster comes") << "single" << paced << Broadcaster::None << SIGINT
                                                         << QVector<int>{20} << false;
        // The phone's session outlives its broadcaster: 8, then waiting for the next one
        // until stopped (the signal goes once 8 is out), or until the phone ends it.
        QTest::newRow("broadcaster leaves, then a stop") << "single" << paced << Broadcaster::Leave << SIGINT
                                                         << QVector<int>{20, 0, 2, 6, 8, 7} << false;
        QTest::newRow("phone stalls while no broadcaster is connected")
            << "single" << QStringList{"--loop", "10", "--fault", "stall", "--fault-after", "120"}
            << Broadcaster::Visit << 0 << QVector<int>{20, 0, 2, 6, 8, 4, 7} << false;
        QTest::newRow("phone leaves while no broadcaster is connected")
            << "single" << QStringList{"--loop", "10", "--fault", "close-mid-stream", "--fault-after", "120"}
            << Broadcaster::Visit << 0 << QVector<int>{20, 0, 2, 6, 8, 4, 7} << false;
        QTest::newRow("phone closes mid-stream") << "single" << QStringList{"--fault", "close-mid-stream"}
                                                 << Broadcaster::Decode << 0 << phoneClosed << false;
        QTest::newRow("nothing on the device port") << "single" << QStringList() << Broadcaster::Connect << 0
                                                    << QVector<int>{20, 1} << false;
        QTest::newRow("device header never complete") << "single" << QStringList{"--fault", "short-header"}
                                                      << Broadcaster::Connect << 0 << QVector<int>{20, 0, 3, 7} << false;
        QTest::newRow("garbage instead of a packet") << "single" << QStringList{"--fault", "garbage"}
                                                     << Broadcaster::Decode << 0 << phoneClosed << false;
        QTest::newRow("oversized packet") << "single" << QStringList{"--fault", "oversized"}
                                          << Broadcaster::Decode << 0 << phoneClosed << false;
    }
    void relaysAndReports()
    {
        QFETCH(QString, clip);
        QFETCH(QStringList, simArguments);
        QFETCH(Broadcaster, broadcaster);
        QFETCH(int, signal);
        QFETCH(QVector<int>, codes);
        QFETCH(bool, wholeClip);

        QProcess sim, relay, ffmpeg;
        const auto cleanup = qScopeGuard([&] {
            stopProcess(ffmpeg);
            stopProcess(relay);
            stopProcess(sim);
        });

        // Without a simulator the device port is held, so that nothing listens there.
        const testenv::HeldPort heldDevicePort;
        quint16 devicePort = heldDevicePort.port();
        if (!simArguments.isEmpty()) {
            sim.start(tool("/tools/capturesim/tavimo-capturesim"), simArguments + QStringList{"--clip", clipPath(clip)});
            QVERIFY(sim.waitForStarted(5000));
            QTRY_VERIFY_WITH_TIMEOUT(sim.canReadLine(), 5000);
            devicePort = quint16(sim.readLine().trimmed().toUInt());
            QVERIFY(devicePort > 0);
        }

        const quint16 listenPort = testenv::freeTcpPort();
        QByteArray relayOut;
        connect(&relay, &QProcess::readyReadStandardOutput, this, [&] { relayOut += relay.readAllStandardOutput(); });
        relay.start(tool("/tools/relay/tavimo-relay"), {"e2e-phone", QString::number(listenPort), QString::number(devicePort)});
        QVERIFY(relay.waitForStarted(5000));
        QTRY_VERIFY_WITH_TIMEOUT(testenv::tcpListening(listenPort), 5000);

        // The Tavimo code as the user pastes it: empty host.
        const QString code = QStringLiteral("tcp://:%1").arg(listenPort);
        if (broadcaster == Broadcaster::Decode || broadcaster == Broadcaster::Connect)
            ffmpeg.start(QStringLiteral("ffmpeg"), decodeArguments(code));
        else if (broadcaster == Broadcaster::Leave)
            ffmpeg.start(QStringLiteral("ffmpeg"), {"-nostdin", "-v", "error", "-i", code, "-frames:v", "30", "-f", "null", "-"});
        if (broadcaster != Broadcaster::None && broadcaster != Broadcaster::Visit)
            QVERIFY(ffmpeg.waitForStarted(5000));
        if (broadcaster == Broadcaster::Visit) {
            QTcpSocket visitor;
            QVERIFY(testenv::connectTo(visitor, listenPort));
            QTRY_VERIFY_WITH_TIMEOUT(codesOf(relayOut).contains(6), 10000);
            visitor.abort();
        }

        if (signal != 0) {
            const int due = broadcaster == Broadcaster::Leave ? 8 : 6;
            if (broadcaster != Broadcaster::None)
                QTRY_VERIFY_WITH_TIMEOUT(codesOf(relayOut).contains(due), 30000);
            ::kill(pid_t(relay.processId()), signal);
        }
        QTRY_COMPARE_WITH_TIMEOUT(relay.state(), QProcess::NotRunning, 30000);
        QCOMPARE(relay.exitStatus(), QProcess::NormalExit);
        QCOMPARE(relay.exitCode(), 0);
        relayOut += relay.readAllStandardOutput();
        QCOMPARE(codesOf(relayOut), codes);
        // A relay that has ended has let go of its port.
        QVERIFY(!testenv::tcpListening(listenPort));

        if (broadcaster == Broadcaster::None || broadcaster == Broadcaster::Visit)
            return;
        QTRY_COMPARE_WITH_TIMEOUT(ffmpeg.state(), QProcess::NotRunning, 30000);
        if (broadcaster != Broadcaster::Decode)
            return;

        const Decoded decoded = parseDecode(ffmpeg.readAllStandardOutput(), ffmpeg.readAllStandardError());
        QVERIFY2(decoded.errors.isEmpty(), qPrintable(decoded.errors.join('\n')));
        QCOMPARE(ffmpeg.exitCode(), 0);
        QVERIFY(!decoded.hashes.isEmpty());
        QCOMPARE(decoded.sizes.size(), decoded.hashes.size());
        // Every decoded frame is the source's frame at that place (the clip may be looped).
        const Decoded &expected = source(clip);
        for (int i = 0; i < decoded.hashes.size(); ++i) {
            QCOMPARE(decoded.hashes[i], expected.hashes[i % expected.hashes.size()]);
            QCOMPARE(decoded.sizes[i], expected.sizes[i % expected.sizes.size()]);
        }
        if (wholeClip)
            QCOMPARE(decoded.hashes.size(), expected.hashes.size());
    }

    void nextBroadcasters_data()
    {
        QTest::addColumn<int>("visits");
        QTest::addColumn<bool>("earlyLeaver"); // one that leaves at once comes before them

        QTest::newRow("a second broadcaster") << 1 << false;
        QTest::newRow("ten reconnects in a row") << 10 << false;
        QTest::newRow("one leaves before its key frame, the next is served") << 1 << true;
    }
    // ffmpeg plays the code and leaves; broadcasters come one after the other on the same
    // code, while the phone's own key frames are 10 s apart. Each one's first video tag after
    // the headers is a key frame, arriving within 1 s of its connection (the relay asked the
    // phone for it), and what it got decodes without errors to the clip's frames from there.
    void nextBroadcasters()
    {
        QFETCH(int, visits);
        QFETCH(bool, earlyLeaver);

        QProcess sim, relay, ffmpeg;
        const auto cleanup = qScopeGuard([&] {
            stopProcess(ffmpeg);
            stopProcess(relay);
            stopProcess(sim);
        });
        sim.start(tool("/tools/capturesim/tavimo-capturesim"),
                  {"--clip", clipPath("sparse"), "--fps", "30", "--loop", "100"});
        QVERIFY(sim.waitForStarted(5000));
        QTRY_VERIFY_WITH_TIMEOUT(sim.canReadLine(), 5000);
        const quint16 devicePort = quint16(sim.readLine().trimmed().toUInt());
        const quint16 listenPort = testenv::freeTcpPort();
        QByteArray relayOut;
        connect(&relay, &QProcess::readyReadStandardOutput, this, [&] { relayOut += relay.readAllStandardOutput(); });
        relay.start(tool("/tools/relay/tavimo-relay"), {"e2e-phone", QString::number(listenPort), QString::number(devicePort)});
        QVERIFY(relay.waitForStarted(5000));
        QTRY_VERIFY_WITH_TIMEOUT(testenv::tcpListening(listenPort), 5000);

        const QString code = QStringLiteral("tcp://:%1").arg(listenPort);
        ffmpeg.start(QStringLiteral("ffmpeg"), {"-nostdin", "-v", "error", "-i", code, "-frames:v", "30", "-f", "null", "-"});
        QVERIFY(ffmpeg.waitForStarted(5000));
        QTRY_COMPARE_WITH_TIMEOUT(ffmpeg.state(), QProcess::NotRunning, 30000);
        QCOMPARE(ffmpeg.exitCode(), 0);
        QVector<int> codes{20, 0, 2, 6, 8};
        QTRY_COMPARE_WITH_TIMEOUT(codesOf(relayOut), codes, 10000);

        if (earlyLeaver) {
            QTcpSocket early;
            QVERIFY(testenv::connectTo(early, listenPort));
            early.abort();
            codes << 9;
            QTRY_VERIFY_WITH_TIMEOUT(codesOf(relayOut).mid(0, codes.size()) == codes, 10000);
            // Gone before or after its headers were out: 8 follows, maybe after 6.
            QTRY_COMPARE_WITH_TIMEOUT(codesOf(relayOut).last(), 8, 10000);
            codes = codesOf(relayOut);
        }

        const Decoded &expected = source("sparse");
        for (int visit = 1; visit <= visits; ++visit) {
            QTcpSocket next;
            QByteArray bytes;
            bool ok = false;
            QVERIFY(testenv::connectTo(next, listenPort));
            QElapsedTimer sinceConnect;
            sinceConnect.start();
            const auto letters = [&] {
                bytes += next.readAll();
                return relaystream::tagLetters(relaystream::parseFlv(bytes, &ok));
            };
            QTRY_VERIFY_WITH_TIMEOUT(letters().contains('K'), 15000);
            const qint64 keyFrameMs = sinceConnect.elapsed();
            QVERIFY2(keyFrameMs < 1000, qPrintable(QStringLiteral("key frame after %1 ms").arg(keyFrameMs)));
            // Half a second of stream after it.
            QTRY_VERIFY_WITH_TIMEOUT(letters().count('P') >= 15, 10000);
            next.abort();
            QVERIFY(ok);
            QVERIFY2(QRegularExpression("^MCC?KP+$").match(QString::fromLatin1(letters())).hasMatch(), letters().constData());
            codes << 9 << 6 << 8;
            QTRY_COMPARE_WITH_TIMEOUT(codesOf(relayOut), codes, 10000);

            QTemporaryFile received;
            QVERIFY(received.open());
            received.write(bytes);
            received.flush();
            ffmpeg.start(QStringLiteral("ffmpeg"), decodeArguments(received.fileName()));
            QVERIFY(ffmpeg.waitForFinished(60000));
            const Decoded decoded = parseDecode(ffmpeg.readAllStandardOutput(), ffmpeg.readAllStandardError());
            QVERIFY2(decoded.errors.isEmpty(), qPrintable(decoded.errors.join('\n')));
            QVERIFY(decoded.hashes.size() >= 15);
            // The phone's encoder started over at the relay's request: the clip from its start.
            for (int i = 0; i < decoded.hashes.size(); ++i)
                QCOMPARE(decoded.hashes[i], expected.hashes[i]);
        }
        ::kill(pid_t(relay.processId()), SIGTERM);
        QTRY_COMPARE_WITH_TIMEOUT(relay.state(), QProcess::NotRunning, 10000);
        relayOut += relay.readAllStandardOutput();
        QCOMPARE(codesOf(relayOut), codes << 7);
        QVERIFY(!testenv::tcpListening(listenPort));
    }

    // The relay started with sound, against the simulator with sound: the codec id's three
    // outcomes, and what the broadcaster gets (by ffmpeg): picture and sound without errors,
    // the clip's AAC, tone and timing, flashes and beeps together.
    void sound_data()
    {
        QTest::addColumn<QStringList>("simArguments");
        QTest::addColumn<QVector<int>>("codes");
        QTest::addColumn<QString>("check"); // tone, sync, video (no sound), none (no bytes)
        QTest::addColumn<bool>("reconnect"); // a first broadcaster leaves once the stream runs

        const QString clips = testenv::buildDir() + "/clips/";
        QTest::newRow("sound: the tone")
            << QStringList{"--clip", clips + "single.h264", "--audio", clips + "tone.aac", "--loop", "2"}
            << QVector<int>{20, 0, 2, 6, 4, 7} << "tone" << false;
        // The next broadcaster gets the sound's sequence header too, and times from 0.
        QTest::newRow("sound: a next broadcaster")
            << QStringList{"--clip", clips + "single.h264", "--audio", clips + "tone.aac", "--loop", "3"}
            << QVector<int>{20, 0, 2, 6, 8, 9, 6, 4, 7} << "tone" << true;
        QTest::newRow("sound: flash and beep together")
            << QStringList{"--clip", clips + "sync.h264", "--audio", clips + "sync.aac"}
            << QVector<int>{20, 0, 2, 6, 4, 7} << "sync" << false;
        QTest::newRow("phone cannot send its sound: picture only")
            << QStringList{"--clip", clips + "single.h264", "--audio-answer", "none"}
            << QVector<int>{20, 0, 2, 10, 6, 4, 7} << "video" << false;
        QTest::newRow("sound configuration error: the stream ends")
            << QStringList{"--clip", clips + "single.h264", "--audio-answer", "error", "--loop", "100"}
            << QVector<int>{20, 0, 2, 11, 7} << "none" << false;
    }
    void sound()
    {
        QFETCH(QStringList, simArguments);
        QFETCH(QVector<int>, codes);
        QFETCH(QString, check);
        QFETCH(bool, reconnect);

        Session session;
        QProcess &sim = session.sim;
        QProcess &relay = session.relay;
        const quint16 devicePort = startSimulator(sim, simArguments);
        QVERIFY(devicePort > 0);
        const quint16 listenPort = testenv::freeTcpPort();
        QByteArray relayOut;
        QVERIFY(startRelay(relay, relayOut, {"--audio", "e2e-phone", QString::number(listenPort), QString::number(devicePort)}));

        if (reconnect) {
            QTcpSocket first;
            QVERIFY(testenv::connectTo(first, listenPort));
            QTRY_VERIFY_WITH_TIMEOUT(codesOf(relayOut).contains(6), 10000);
            first.abort();
            QTRY_VERIFY_WITH_TIMEOUT(codesOf(relayOut).contains(8), 10000);
        }
        Watcher broadcaster;
        QByteArray &received = broadcaster.received;
        QTRY_VERIFY_WITH_TIMEOUT(testenv::connectTo(broadcaster.socket, listenPort), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(relay.state(), QProcess::NotRunning, 60000);
        relayOut += relay.readAllStandardOutput();
        QCOMPARE(codesOf(relayOut), codes);
        QTRY_COMPARE_WITH_TIMEOUT(broadcaster.socket.state(), QAbstractSocket::UnconnectedState, 10000);
        received += broadcaster.socket.readAll();
        if (check == QLatin1String("none")) {
            QCOMPARE(received, QByteArray());
            return;
        }

        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        const QString flv = saveFlv(scratch, received);
        QVERIFY(!flv.isEmpty());
        const QByteArray errors = soundcheck::decodeErrors(flv);
        QVERIFY2(errors.isEmpty(), errors.constData());
        const QByteArray streams = soundcheck::streams(flv);
        QVERIFY2(streams.contains("codec_name=h264|codec_type=video"), streams.constData());
        if (check == QLatin1String("video")) {
            QVERIFY2(!streams.contains("audio"), streams.constData());
            // Video only, the stream is as it always was: a header without the audio flag.
            QVERIFY(received.startsWith(QByteArray::fromHex("464c560101")));
            return;
        }
        QVERIFY2(streams.contains("codec_name=aac|codec_type=audio|sample_rate=48000|channels=2"), streams.constData());
        const double gap = soundcheck::largestGap(flv);
        QVERIFY2(gap >= 0 && gap <= 0.020, qPrintable(QString::number(gap)));
        if (check == QLatin1String("tone")) {
            const double frequency = soundcheck::toneFrequency(flv);
            QVERIFY2(std::abs(frequency - 1000) <= 10, qPrintable(QString::number(frequency)));
            return;
        }
        const QVector<double> offsets = soundcheck::flashToBeep(flv, scratch.path());
        QVERIFY2(offsets.size() >= 5, qPrintable(QString::number(offsets.size())));
        for (const double offset : offsets)
            QVERIFY2(std::abs(offset) <= 0.020, qPrintable(QStringLiteral("beep %1 s after its flash").arg(offset)));
    }

    // adb's forward closes the connections it takes while nothing listens on the phone yet
    // (a broadcaster already waiting when the stream starts). The relay retries its video
    // connection until the capture server has sent its byte, and only then opens the others,
    // so the server takes each in its role: every frame decodes, with the sound too.
    void refusingForward_data()
    {
        QTest::addColumn<int>("refuse");
        QTest::addColumn<bool>("sound");
        for (const bool sound : {false, true}) {
            for (const int refuse : {1, 2, 3})
                QTest::addRow("%d refused%s", refuse, sound ? ", with sound" : "") << refuse << sound;
        }
    }
    void refusingForward()
    {
        QFETCH(int, refuse);
        QFETCH(bool, sound);

        const QString clips = testenv::buildDir() + "/clips/";
        QStringList simArguments{"--clip", clips + "single.h264"};
        QStringList relayArguments;
        if (sound) {
            simArguments << "--audio" << clips + "tone.aac";
            relayArguments << "--audio";
        } else {
            simArguments << "--fast";
        }
        Session session;
        QProcess &sim = session.sim;
        QProcess &relay = session.relay;
        const quint16 devicePort = startSimulator(sim, simArguments);
        QVERIFY(devicePort > 0);
        StandInForward forward(devicePort, refuse);
        const quint16 listenPort = testenv::freeTcpPort();
        QByteArray relayOut;
        QVERIFY(startRelay(relay, relayOut,
                           relayArguments + QStringList{"e2e-phone", QString::number(listenPort), QString::number(forward.port())}));

        Watcher broadcaster;
        QByteArray &received = broadcaster.received;
        QTRY_VERIFY_WITH_TIMEOUT(testenv::connectTo(broadcaster.socket, listenPort), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(relay.state(), QProcess::NotRunning, 60000);
        relayOut += relay.readAllStandardOutput();
        QCOMPARE(codesOf(relayOut), (QVector<int>{20, 0, 2, 6, 4, 7}));
        QCOMPARE(forward.refused(), refuse);
        QCOMPARE(forward.carried(), sound ? 3 : 2);
        QTRY_COMPARE_WITH_TIMEOUT(broadcaster.socket.state(), QAbstractSocket::UnconnectedState, 10000);
        received += broadcaster.socket.readAll();

        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        const QString flv = saveFlv(scratch, received);
        QVERIFY(!flv.isEmpty());
        // The picture's frames only; the sound is checked on its own below.
        QStringList arguments = decodeArguments(flv);
        arguments.insert(arguments.indexOf("-fps_mode"), "-map");
        arguments.insert(arguments.indexOf("-fps_mode"), "0:v");
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), arguments);
        QVERIFY(ffmpeg.waitForFinished(60000));
        const Decoded decoded = parseDecode(ffmpeg.readAllStandardOutput(), ffmpeg.readAllStandardError());
        QVERIFY2(decoded.errors.isEmpty(), qPrintable(decoded.errors.join('\n')));
        const Decoded &expected = source("single");
        QCOMPARE(decoded.hashes, expected.hashes);
        if (sound) {
            const QByteArray streams = soundcheck::streams(flv);
            QVERIFY2(streams.contains("codec_name=aac|codec_type=audio"), streams.constData());
            QCOMPARE(soundcheck::decodeErrors(flv), QByteArray());
        }
    }

    void pausingBroadcaster_data()
    {
        QTest::addColumn<int>("pauseMs");
        QTest::addColumn<int>("loops");        // of the 2 s clip, paced at 60 fps
        QTest::addColumn<QStringList>("limit"); // the relay's queue limit, when not its own
        QTest::addColumn<bool>("drops");
        QTest::addColumn<bool>("sound"); // the phone's sound too: dropped and resumed with the frames

        // About 20 MB arrive while the broadcaster reads nothing: all of it waits in the relay.
        QTest::newRow("10 s pause at 16 Mbit/s loses nothing") << 10000 << 6 << QStringList() << false << false;
        // Past the limit frames are dropped; the stream resumes at a key frame.
        QTest::newRow("pause past the queue limit") << 5000 << 4 << QStringList{"--queue-limit", "2097152"} << true
                                                    << false;
        QTest::newRow("pause past the queue limit, with sound")
            << 5000 << 4 << QStringList{"--queue-limit", "2097152", "--audio"} << true << true;
    }
    void pausingBroadcaster()
    {
        QFETCH(int, pauseMs);
        QFETCH(int, loops);
        QFETCH(QStringList, limit);
        QFETCH(bool, drops);
        QFETCH(bool, sound);

        QProcess sim, relay, ffmpeg;
        const auto cleanup = qScopeGuard([&] {
            stopProcess(ffmpeg);
            stopProcess(relay);
            stopProcess(sim);
        });
        const QStringList soundArguments{"--audio", testenv::buildDir() + "/clips/tone.aac"};
        sim.start(tool("/tools/capturesim/tavimo-capturesim"),
                  QStringList{"--clip", clipPath("busy"), "--loop", QString::number(loops)}
                      + (sound ? soundArguments : QStringList()));
        QVERIFY(sim.waitForStarted(5000));
        QTRY_VERIFY_WITH_TIMEOUT(sim.canReadLine(), 5000);
        const quint16 devicePort = quint16(sim.readLine().trimmed().toUInt());
        const quint16 listenPort = testenv::freeTcpPort();
        QByteArray relayOut;
        connect(&relay, &QProcess::readyReadStandardOutput, this, [&] { relayOut += relay.readAllStandardOutput(); });
        relay.start(tool("/tools/relay/tavimo-relay"),
                    limit + QStringList{"e2e-phone", QString::number(listenPort), QString::number(devicePort)});
        QVERIFY(relay.waitForStarted(5000));
        QTRY_VERIFY_WITH_TIMEOUT(testenv::tcpListening(listenPort), 5000);

        // ffmpeg decodes what the broadcaster receives as it comes in.
        SlowReader broadcaster;
        QStringList decode = decodeArguments(QStringLiteral("pipe:0"));
        if (sound) // the picture's frames are compared; the sound is checked below
            decode = decode.mid(0, decode.indexOf("-fps_mode")) + QStringList{"-map", "0:v"}
                     + decode.mid(decode.indexOf("-fps_mode"));
        ffmpeg.start(QStringLiteral("ffmpeg"), decode);
        QVERIFY(ffmpeg.waitForStarted(5000));
        int passedOn = 0;
        const auto passOn = [&] {
            const QByteArray &bytes = broadcaster.received();
            ffmpeg.write(bytes.constData() + passedOn, bytes.size() - passedOn);
            passedOn = bytes.size();
        };
        connect(&broadcaster.socket(), &QTcpSocket::readyRead, this, passOn);
        QVERIFY(broadcaster.connectTo(listenPort));
        QTRY_VERIFY_WITH_TIMEOUT(codesOf(relayOut).contains(6), 10000);
        broadcaster.pause();
        QTest::qWait(pauseMs); // the broadcaster's pause itself, not a wait for something
        broadcaster.resume();
        QTRY_VERIFY_WITH_TIMEOUT(broadcaster.closed(), 60000);
        passOn();
        ffmpeg.closeWriteChannel();
        QTRY_COMPARE_WITH_TIMEOUT(relay.state(), QProcess::NotRunning, 10000);
        relayOut += relay.readAllStandardOutput();
        QCOMPARE(codesOf(relayOut), (QVector<int>{20, 0, 2, 6, 4, 7}));

        // It may have ended already while the relay was awaited (waitForFinished is then false).
        QTRY_COMPARE_WITH_TIMEOUT(ffmpeg.state(), QProcess::NotRunning, 120000);
        const Decoded decoded = parseDecode(ffmpeg.readAllStandardOutput(), ffmpeg.readAllStandardError());
        QVERIFY2(decoded.errors.isEmpty(), qPrintable(decoded.errors.join('\n')));

        const Decoded &expected = source("busy");
        const int clipFrames = expected.hashes.size();
        if (!drops) {
            QCOMPARE(decoded.hashes.size(), loops * clipFrames);
            for (int i = 0; i < decoded.hashes.size(); ++i)
                QCOMPARE(decoded.hashes[i], expected.hashes[i % clipFrames]);
            return;
        }
        // Frames in the clip's order up to the gap, then from a key frame (every 60th) on.
        QHash<QString, int> indexOf;
        for (int i = 0; i < clipFrames; ++i)
            indexOf.insert(expected.hashes[i], i);
        QVERIFY(!decoded.hashes.isEmpty());
        QCOMPARE(indexOf.value(decoded.hashes.first(), -1), 0);
        int gaps = 0;
        for (int i = 1; i < decoded.hashes.size(); ++i) {
            const int index = indexOf.value(decoded.hashes[i], -1);
            QVERIFY2(index >= 0, "a frame that is not the source's");
            if (index == (indexOf.value(decoded.hashes[i - 1]) + 1) % clipFrames)
                continue;
            ++gaps;
            QCOMPARE(index % 60, 0);
        }
        QCOMPARE(gaps, 1);
        if (!sound)
            return;
        // The sound decodes too, and has one gap where the frames were dropped, after which
        // it goes on.
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        QFile file(scratch.filePath("received.flv"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(broadcaster.received());
        file.close();
        const QByteArray errors = soundcheck::decodeErrors(file.fileName());
        QVERIFY2(errors.isEmpty(), errors.constData());
        QVERIFY(soundcheck::streams(file.fileName()).contains("codec_name=aac"));
        const double gap = soundcheck::largestGap(file.fileName());
        QVERIFY2(gap > 0.5, qPrintable(QString::number(gap)));
    }
};

QTEST_GUILESS_MAIN(TestRelayE2e)
#include "tst_relaye2e.moc"
