// Each phone's stream with real relays: its code kept across stops and program restarts, a
// new code when another program holds the port, streams resumed after a restart, Stop by the
// connection's serial, and the resume and sound settings kept; a phone's screen and camera
// as two streams, each with its own relay, code, stop and resume.
#include "relay/flvserver.h"
#include "relay/flvutils.h"
#include "devices/phonestreams.h"

#include <QDir>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <algorithm>
#include <cstring>

#include <memory>

namespace {

constexpr int kDeadlineMs = 20000;

QString phone() { return QStringLiteral("TAVSIM000001"); }

// Offsets of this test's own: codes 58001-58200 and tunnels 56001-56200, apart from the ones
// the whole-program tests draw (57001-57201, 55001-55201) on the same machine.
constexpr int kOwnOffsets = 1001;
constexpr int kOwnOffsetsEnd = 1201;

void useOwnPorts(PhoneStreams &streams)
{
    streams.setOffsetDraw([] { return QRandomGenerator::global()->bounded(kOwnOffsets, kOwnOffsetsEnd); });
}

bool portFree(int port)
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, quint16(port));
}

// `count` offsets of the own range whose code and tunnel ports are free now.
QList<int> freeOffsets(int count)
{
    QList<int> found;
    for (int offset = kOwnOffsets; offset < kOwnOffsetsEnd && found.size() < count; ++offset) {
        if (portFree(PhoneStreams::kListenPortBase + offset) && portFree(PhoneStreams::kDevicePortBase + offset))
            found << offset;
    }
    return found;
}

VideoSource back() { return VideoSource::byKind(VideoSource::BACK_CAMERA); }
QString backKey() { return back().streamKey(phone()); }

// The phone's end of a tunnel as the 3.0.2 server starts a stream: on the first connection
// the leading byte, the device name and the codec block (H.264 1920x1080); the next one
// (control) is taken and left silent.
class CodecHeaderPhone : public QObject
{
public:
    explicit CodecHeaderPhone(int port)
    {
        listening = server.listen(QHostAddress::LocalHost, quint16(port));
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                if (++accepted > 1)
                    continue;
                QByteArray header(1 + 64 + 12, '\0');
                std::memcpy(header.data() + 1, "Pixel 7", 7);
                const unsigned char codec[12] = {'h', '2', '6', '4', 0, 0, 7, 128, 0, 0, 4, 56};
                std::memcpy(header.data() + 1 + 64, codec, sizeof codec);
                socket->write(header);
            }
        });
    }
    QTcpServer server;
    bool listening = false;
    int accepted = 0;
};

} // namespace

class TestPhoneStreams : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void startServesTheCode();
    void sameCodeAfterStopAndRestart();
    void newCodeWhenAnotherProgramHoldsIt();
    void streamingPhoneResumesAfterRestart_data();
    void streamingPhoneResumesAfterRestart();
    void stopByConnectionWithoutRecord();
    void startWaitsForTheStoppedRelay();
    void soundSettingGoesWithTheLaunch();
    void exitOfAnEarlierServerIsNotTheStreams();
    void streamsOverConnectionsNotListedWait();
    void resumingSwitchedOffWhileThePhoneIsAway();
    void phoneAwayWhenTheProgramCloses();
    void otherPhonesCodesAreNotDrawn();
    void screenAndCameraAtOnce();
    void cameraFailureEndsTheCameraOnly_data();
    void cameraFailureEndsTheCameraOnly();
    void chosenSourceIsRemembered();

private:
    // Stops the phone's stream and waits until its relay is gone and its refresh is reported.
    void stopAndSettle(PhoneStreams &streams, FlvUtils &relays, const QString &adbSerial);
};

void TestPhoneStreams::initTestCase()
{
    QCoreApplication::setOrganizationName("Orvale");
    QCoreApplication::setApplicationName("Tavimo");
}

void TestPhoneStreams::init()
{
    // Every case starts from no remembered streams.
    QFile::remove(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/streams.ini");
}

void TestPhoneStreams::stopAndSettle(PhoneStreams &streams, FlvUtils &relays, const QString &adbSerial)
{
    QSignalSpy finished(&relays, &FlvUtils::flvServerFinished);
    streams.stop(phone());
    QTRY_COMPARE_WITH_TIMEOUT(relays.relayCount(), 0, kDeadlineMs);
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() >= 1, kDeadlineMs);
    streams.refreshDone(adbSerial);
}

void TestPhoneStreams::startServesTheCode()
{
    FlvUtils relays;
    PhoneStreams streams(relays);
    useOwnPorts(streams);
    QSignalSpy launch(&streams, &PhoneStreams::launch);
    streams.start(phone(), "emulator-5554");
    QCOMPARE(streams.state(phone()), int(StreamState::WAITING));
    QCOMPARE(launch.count(), 1);
    const int port = streams.listenPort(phone());
    QCOMPARE(streams.code(phone()), QStringLiteral("tcp://:%1").arg(port));
    QCOMPARE(launch.at(0).at(0).toString(), phone());
    QCOMPARE(launch.at(0).at(1).toString(), QStringLiteral("emulator-5554"));
    QVERIFY(launch.at(0).at(3).toString().contains(QRegularExpression("^[0-9a-f]{8}$")));
    // The relay listens on the code's port.
    QTcpSocket broadcaster;
    broadcaster.connectToHost(QHostAddress::LocalHost, quint16(port));
    QVERIFY(broadcaster.waitForConnected(kDeadlineMs));
    QSignalSpy teardown(&streams, &PhoneStreams::teardown);
    stopAndSettle(streams, relays, "emulator-5554");
    QCOMPARE(teardown.count(), 1);
    QCOMPARE(teardown.at(0).at(0).toString(), QStringLiteral("emulator-5554"));
    QCOMPARE(streams.state(phone()), int(StreamState::IDLE));
    QCOMPARE(streams.code(phone()), QString());
}

void TestPhoneStreams::sameCodeAfterStopAndRestart()
{
    FlvUtils relays;
    int port = 0;
    {
        PhoneStreams streams(relays);
        useOwnPorts(streams);
        streams.start(phone(), "emulator-5554");
        port = streams.listenPort(phone());
        QVERIFY(port > PhoneStreams::kListenPortBase);
        stopAndSettle(streams, relays, "emulator-5554");
        // Over Wi-Fi the same phone keeps its code too.
        streams.start(phone(), "127.0.0.2:5555");
        QCOMPARE(streams.listenPort(phone()), port);
        stopAndSettle(streams, relays, "127.0.0.2:5555");
    }
    PhoneStreams restarted(relays);
    useOwnPorts(restarted);
    QCOMPARE(restarted.listenPort(phone()), port);
    QCOMPARE(restarted.state(phone()), int(StreamState::IDLE));
    restarted.start(phone(), "emulator-5554");
    QCOMPARE(restarted.code(phone()), QStringLiteral("tcp://:%1").arg(port));
    stopAndSettle(restarted, relays, "emulator-5554");
}

void TestPhoneStreams::newCodeWhenAnotherProgramHoldsIt()
{
    FlvUtils relays;
    PhoneStreams streams(relays);
    useOwnPorts(streams);
    streams.start(phone(), "emulator-5554");
    const int port = streams.listenPort(phone());
    stopAndSettle(streams, relays, "emulator-5554");

    QTcpServer other;
    QVERIFY(other.listen(QHostAddress::LocalHost, quint16(port)));
    QSignalSpy problem(&streams, &PhoneStreams::problem);
    streams.start(phone(), "emulator-5554");
    const int next = streams.listenPort(phone());
    QVERIFY(next != port && next > PhoneStreams::kListenPortBase);
    QCOMPARE(problem.count(), 1);
    QCOMPARE(problem.at(0).at(1).toInt(), int(Problem::CODE_CHANGED));
    stopAndSettle(streams, relays, "emulator-5554");
    other.close();
    // The new one is kept.
    streams.start(phone(), "emulator-5554");
    QCOMPARE(streams.listenPort(phone()), next);
    stopAndSettle(streams, relays, "emulator-5554");
}

void TestPhoneStreams::streamingPhoneResumesAfterRestart_data()
{
    QTest::addColumn<bool>("resume");
    QTest::newRow("resuming on") << true;
    QTest::newRow("resuming off") << false;
}

void TestPhoneStreams::streamingPhoneResumesAfterRestart()
{
    QFETCH(bool, resume);
    int port = 0;
    {
        // The program closes while the phone streams.
        FlvUtils relays;
        PhoneStreams streams(relays);
        useOwnPorts(streams);
        streams.setResumeAutomatically(resume);
        streams.start(phone(), "emulator-5554");
        port = streams.listenPort(phone());
    }
    FlvUtils relays;
    PhoneStreams restarted(relays);
    useOwnPorts(restarted);
    QCOMPARE(restarted.resumeAutomatically(), resume);
    QCOMPARE(restarted.state(phone()), int(resume ? StreamState::DISCONNECTED : StreamState::IDLE));
    QSignalSpy launch(&restarted, &PhoneStreams::launch);
    restarted.listed(phone(), "emulator-5556");
    QCOMPARE(launch.count(), resume ? 1 : 0);
    if (!resume)
        return;
    QCOMPARE(launch.at(0).at(1).toString(), QStringLiteral("emulator-5556"));
    QCOMPARE(restarted.code(phone()), QStringLiteral("tcp://:%1").arg(port));
    stopAndSettle(restarted, relays, "emulator-5556");
}

void TestPhoneStreams::stopByConnectionWithoutRecord()
{
    FlvUtils relays;
    PhoneStreams streams(relays);
    useOwnPorts(streams);
    streams.start(phone(), "emulator-5554");
    QCOMPARE(relays.relayCount(), 1);
    // The registry no longer knows the connection: Stop by its serial still ends the relay.
    QSignalSpy teardown(&streams, &PhoneStreams::teardown);
    streams.stop("emulator-5554");
    QCOMPARE(teardown.count(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(relays.relayCount(), 0, kDeadlineMs);
    QCOMPARE(streams.state(phone()), int(StreamState::IDLE));
}

void TestPhoneStreams::startWaitsForTheStoppedRelay()
{
    FlvUtils relays;
    PhoneStreams streams(relays);
    useOwnPorts(streams);
    streams.start(phone(), "emulator-5554");
    const int port = streams.listenPort(phone());
    QSignalSpy launch(&streams, &PhoneStreams::launch);
    streams.stop(phone());
    streams.start(phone(), "emulator-5554");
    QCOMPARE(streams.state(phone()), int(StreamState::STARTING));
    QCOMPARE(launch.count(), 0);
    // The old relay goes first, then the refresh: only now the next relay starts, on the same port.
    QTRY_COMPARE_WITH_TIMEOUT(relays.relayCount(), 0, kDeadlineMs);
    QCOMPARE(launch.count(), 0);
    streams.refreshDone("emulator-5554");
    QCOMPARE(launch.count(), 1);
    QCOMPARE(streams.state(phone()), int(StreamState::WAITING));
    QCOMPARE(streams.listenPort(phone()), port);
    QTcpSocket broadcaster;
    broadcaster.connectToHost(QHostAddress::LocalHost, quint16(port));
    QVERIFY(broadcaster.waitForConnected(kDeadlineMs));
    stopAndSettle(streams, relays, "emulator-5554");
}


void TestPhoneStreams::soundSettingGoesWithTheLaunch()
{
    FlvUtils relays;
    {
        PhoneStreams streams(relays);
        useOwnPorts(streams);
        QVERIFY(streams.phoneSound());
        QSignalSpy launch(&streams, &PhoneStreams::launch);
        // Before the name query has told the phone's version: the server's default source.
        streams.start(phone(), "emulator-5554");
        QCOMPARE(launch.count(), 1);
        QCOMPARE(launch.at(0).at(4).toStringList(), (QStringList{"audio=true", "audio_codec=aac"}));
        stopAndSettle(streams, relays, "emulator-5554");
        // Each start takes the phone's version as last told.
        const struct {
            int sdk;
            QStringList sound;
            Problem::Kind note;
        } versions[] = {
            {33, {"audio=true", "audio_codec=aac", "audio_source=playback", "audio_dup=true"}, Problem::NO_PROBLEM},
            {31, {"audio=true", "audio_codec=aac"}, Problem::NO_PROBLEM},
            {29, {}, Problem::SOUND_NEEDS_ANDROID_11},
        };
        for (const auto &version : versions) {
            streams.setSdk(phone(), version.sdk);
            streams.start(phone(), "emulator-5554");
            QCOMPARE(launch.last().at(4).toStringList(), version.sound);
            QCOMPARE(streams.note(phone()), int(version.note));
            stopAndSettle(streams, relays, "emulator-5554");
        }
        QSignalSpy changed(&streams, &PhoneStreams::phoneSoundChanged);
        streams.setSdk(phone(), 33);
        streams.start(phone(), "emulator-5554");
        streams.setPhoneSound(false);
        QCOMPARE(changed.count(), 1);
        // The running stream keeps what it started with; the next start has no sound.
        QCOMPARE(launch.last().at(4).toStringList().size(), 4);
        stopAndSettle(streams, relays, "emulator-5554");
        streams.start(phone(), "emulator-5554");
        QCOMPARE(launch.last().at(4).toStringList(), QStringList());
        QCOMPARE(streams.note(phone()), int(Problem::NO_PROBLEM));
        stopAndSettle(streams, relays, "emulator-5554");
    }
    PhoneStreams restarted(relays);
    useOwnPorts(restarted);
    QVERIFY(!restarted.phoneSound());
    restarted.setPhoneSound(true);
    QVERIFY(PhoneStreams(relays).phoneSound());
}

// Every start launches a server with a new scid; the adb process of an earlier one (or of
// another connection's) that ends late is not this stream's server.
void TestPhoneStreams::exitOfAnEarlierServerIsNotTheStreams()
{
    FlvUtils relays;
    PhoneStreams streams(relays);
    useOwnPorts(streams);
    QSignalSpy launch(&streams, &PhoneStreams::launch);
    streams.start(phone(), "emulator-5554");
    const QString earlier = launch.at(0).at(3).toString();
    QString scid = earlier;
    // Scids are drawn: a repeat is rare, and another start draws again.
    for (int tries = 0; tries < 5 && scid == earlier; ++tries) {
        stopAndSettle(streams, relays, "emulator-5554");
        streams.start(phone(), "emulator-5554");
        scid = launch.last().at(3).toString();
    }
    QVERIFY(scid != earlier);

    QSignalSpy teardown(&streams, &PhoneStreams::teardown);
    QSignalSpy problem(&streams, &PhoneStreams::problem);
    streams.serverExited("emulator-5554", earlier);
    streams.serverExited("emulator-5556", scid);
    QCOMPARE(streams.state(phone()), int(StreamState::WAITING));
    QCOMPARE(teardown.count(), 0);
    QCOMPARE(relays.relayCount(), 1);

    streams.serverExited("emulator-5554", scid);
    QCOMPARE(streams.state(phone()), int(StreamState::DISCONNECTED));
    QCOMPARE(teardown.count(), 1);
    QCOMPARE(teardown.at(0).at(2).toString(), scid);
    QCOMPARE(problem.count(), 0); // told only when the phone is still listed by the next polls
    QTRY_COMPARE_WITH_TIMEOUT(relays.relayCount(), 0, kDeadlineMs);
    streams.stop(phone());
    QCOMPARE(streams.state(phone()), int(StreamState::IDLE));
}

// A poll that no longer lists the connection a phone streams over: the stream waits for the
// phone, and comes back on the same code over whichever connection lists it next.
void TestPhoneStreams::streamsOverConnectionsNotListedWait()
{
    FlvUtils relays;
    PhoneStreams streams(relays);
    useOwnPorts(streams);
    streams.start(phone(), "emulator-5554");
    const int port = streams.listenPort(phone());
    QSignalSpy teardown(&streams, &PhoneStreams::teardown);
    QSignalSpy changed(&streams, &PhoneStreams::changed);
    streams.connectionsListed({"127.0.0.2:5555", "emulator-5554"});
    QCOMPARE(streams.state(phone()), int(StreamState::WAITING));
    QCOMPARE(teardown.count(), 0);
    QCOMPARE(changed.count(), 0);

    streams.connectionsListed({"127.0.0.2:5555"});
    QCOMPARE(streams.state(phone()), int(StreamState::DISCONNECTED));
    QCOMPARE(teardown.count(), 1);
    QCOMPARE(teardown.at(0).at(0).toString(), QStringLiteral("emulator-5554"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(streams.code(phone()), QStringLiteral("tcp://:%1").arg(port));
    QTRY_COMPARE_WITH_TIMEOUT(relays.relayCount(), 0, kDeadlineMs);
    // A later poll without it changes nothing more.
    streams.connectionsListed({});
    QCOMPARE(teardown.count(), 1);

    QSignalSpy launch(&streams, &PhoneStreams::launch);
    streams.listed(phone(), "127.0.0.2:5555");
    QCOMPARE(launch.count(), 1);
    QCOMPARE(launch.at(0).at(1).toString(), QStringLiteral("127.0.0.2:5555"));
    QCOMPARE(streams.listenPort(phone()), port);
    QCOMPARE(streams.state(phone()), int(StreamState::WAITING));
    stopAndSettle(streams, relays, "127.0.0.2:5555");
}

// Switched off while the phone is away, the waiting stream ends: not resumed when the phone
// comes back, nor at the program's next start after the setting is on again.
void TestPhoneStreams::resumingSwitchedOffWhileThePhoneIsAway()
{
    FlvUtils relays;
    {
        PhoneStreams streams(relays);
        useOwnPorts(streams);
        streams.start(phone(), "emulator-5554");
        streams.connectionsListed({});
        QCOMPARE(streams.state(phone()), int(StreamState::DISCONNECTED));
        QTRY_COMPARE_WITH_TIMEOUT(relays.relayCount(), 0, kDeadlineMs);

        QSignalSpy changed(&streams, &PhoneStreams::changed);
        QSignalSpy launch(&streams, &PhoneStreams::launch);
        streams.setResumeAutomatically(false);
        QCOMPARE(streams.state(phone()), int(StreamState::IDLE));
        QCOMPARE(streams.code(phone()), QString());
        QVERIFY(changed.count() >= 1);
        streams.listed(phone(), "emulator-5554");
        QCOMPARE(launch.count(), 0);
        streams.setResumeAutomatically(true);
        streams.listed(phone(), "emulator-5554");
        QCOMPARE(launch.count(), 0);
    }
    PhoneStreams restarted(relays);
    useOwnPorts(restarted);
    QVERIFY(restarted.resumeAutomatically());
    QCOMPARE(restarted.state(phone()), int(StreamState::IDLE));
}

// A phone unplugged while it streamed is still away when the program closes: at the next start
// its stream waits for it, and resumes on the same code when it is listed.
void TestPhoneStreams::phoneAwayWhenTheProgramCloses()
{
    int port = 0;
    {
        FlvUtils relays;
        PhoneStreams streams(relays);
        useOwnPorts(streams);
        streams.start(phone(), "emulator-5554");
        port = streams.listenPort(phone());
        streams.connectionsListed({});
        QCOMPARE(streams.state(phone()), int(StreamState::DISCONNECTED));
    }
    FlvUtils relays;
    PhoneStreams restarted(relays);
    useOwnPorts(restarted);
    QCOMPARE(restarted.state(phone()), int(StreamState::DISCONNECTED));
    QSignalSpy launch(&restarted, &PhoneStreams::launch);
    restarted.listed(phone(), "emulator-5556");
    QCOMPARE(launch.count(), 1);
    QCOMPARE(launch.at(0).at(1).toString(), QStringLiteral("emulator-5556"));
    QCOMPARE(restarted.code(phone()), QStringLiteral("tcp://:%1").arg(port));
    stopAndSettle(restarted, relays, "emulator-5556");
}

// A second phone never gets a port another phone streams on, nor the code another phone keeps
// while it is stopped; each keeps its own.
void TestPhoneStreams::otherPhonesCodesAreNotDrawn()
{
    const QList<int> offsets = freeOffsets(3);
    QCOMPARE(offsets.size(), 3);
    const QString second = QStringLiteral("TAVSIM000002");
    const QString third = QStringLiteral("TAVSIM000003");
    FlvUtils relays;
    PhoneStreams streams(relays);
    // Every phone draws the first phone's port first, then the next ones in turn.
    QList<int> draws;
    streams.setOffsetDraw([&draws, &offsets] { return draws.isEmpty() ? offsets.last() : draws.takeFirst(); });
    const auto codeOf = [&offsets](int i) { return PhoneStreams::kListenPortBase + offsets.at(i); };
    QSignalSpy launch(&streams, &PhoneStreams::launch);
    QSignalSpy problem(&streams, &PhoneStreams::problem);

    draws = {offsets.at(0)};
    streams.start(phone(), "emulator-5554");
    QCOMPARE(streams.listenPort(phone()), codeOf(0));
    // Held by the first phone's stream.
    draws = {offsets.at(0), offsets.at(1)};
    streams.start(second, "emulator-5556");
    QCOMPARE(streams.listenPort(second), codeOf(1));
    QCOMPARE(launch.count(), 2);
    QVERIFY(launch.at(0).at(2).toInt() != launch.at(1).at(2).toInt());
    QCOMPARE(relays.relayCount(), 2);

    // Both stopped, their ports are free, and still their codes.
    QSignalSpy finished(&relays, &FlvUtils::flvServerFinished);
    streams.stop(phone());
    streams.stop("emulator-5556");
    QTRY_COMPARE_WITH_TIMEOUT(relays.relayCount(), 0, kDeadlineMs);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, kDeadlineMs);
    streams.refreshDone("emulator-5554");
    streams.refreshDone("emulator-5556");
    draws = {offsets.at(0), offsets.at(1), offsets.at(2)};
    streams.start(third, "emulator-5558");
    QCOMPARE(streams.listenPort(third), codeOf(2));
    streams.start(second, "emulator-5556");
    QCOMPARE(streams.listenPort(second), codeOf(1));
    QCOMPARE(problem.count(), 0);

    streams.stop(third);
    streams.stop(second);
    QTRY_COMPARE_WITH_TIMEOUT(relays.relayCount(), 0, kDeadlineMs);
}

void TestPhoneStreams::screenAndCameraAtOnce()
{
    int screenPort = 0;
    int cameraPort = 0;
    {
        FlvUtils relays;
        PhoneStreams streams(relays);
        useOwnPorts(streams);
        streams.setSdk(phone(), 33);
        QSignalSpy launch(&streams, &PhoneStreams::launch);
        QSignalSpy relayStates(&relays, &FlvUtils::flvServerState);
        QSignalSpy problems(&streams, &PhoneStreams::problem);
        streams.start(phone(), "emulator-5554");
        streams.start(phone(), "emulator-5554", back());
        QCOMPARE(launch.count(), 2);
        QCOMPARE(relays.relayCount(), 2);
        // Each its own server and sound: the screen's playback, the camera's microphone.
        QCOMPARE(launch.at(0).at(5).value<VideoSource>(), VideoSource::screen());
        QCOMPARE(launch.at(1).at(5).value<VideoSource>(), back());
        QVERIFY(launch.at(0).at(4).toStringList().contains("audio_source=playback"));
        QVERIFY(launch.at(1).at(4).toStringList().contains("audio_source=mic"));
        QVERIFY(launch.at(0).at(3).toString() != launch.at(1).at(3).toString());
        QVERIFY(launch.at(0).at(2).toInt() != launch.at(1).at(2).toInt());
        // Each relay has a name of its own, so its reports go to its stream.
        QStringList names;
        for (const QList<QVariant> &state : relayStates)
            names << state.at(0).toString();
        QCOMPARE(names, (QStringList{"emulator-5554", "emulator-5554#back"}));
        screenPort = streams.listenPort(phone());
        cameraPort = streams.listenPort(backKey());
        QVERIFY(screenPort > 0 && cameraPort > 0 && screenPort != cameraPort);
        const QVector<StreamView> views = streams.streamsOf(phone());
        QCOMPARE(views.size(), 2);
        QCOMPARE(views.at(0).key, phone());
        QCOMPARE(views.at(1).key, backKey());
        QCOMPARE(views.at(1).code, QStringLiteral("tcp://:%1").arg(cameraPort));
        // A second camera of the phone is refused while one streams.
        streams.start(phone(), "emulator-5554", VideoSource::byKind(VideoSource::FRONT_CAMERA));
        QCOMPARE(problems.count(), 1);
        QCOMPARE(problems.at(0).at(1).toInt(), int(Problem::ONE_CAMERA));
        QCOMPARE(relays.relayCount(), 2);
        // The program closes while both stream.
    }
    FlvUtils relays;
    PhoneStreams restarted(relays);
    useOwnPorts(restarted);
    QCOMPARE(restarted.state(phone()), int(StreamState::DISCONNECTED));
    QCOMPARE(restarted.state(backKey()), int(StreamState::DISCONNECTED));
    QSignalSpy launch(&restarted, &PhoneStreams::launch);
    restarted.listed(phone(), "emulator-5556");
    QCOMPARE(launch.count(), 2);
    QCOMPARE(restarted.code(phone()), QStringLiteral("tcp://:%1").arg(screenPort));
    QCOMPARE(restarted.code(backKey()), QStringLiteral("tcp://:%1").arg(cameraPort));

    // Stop of the camera leaves the screen streaming.
    QSignalSpy teardown(&restarted, &PhoneStreams::teardown);
    const int camera = launch.at(0).at(5).value<VideoSource>() == back() ? 0 : 1;
    restarted.stop(backKey());
    QCOMPARE(teardown.count(), 1);
    QCOMPARE(teardown.at(0).at(2).toString(), launch.at(camera).at(3).toString());
    QTRY_COMPARE_WITH_TIMEOUT(relays.relayCount(), 1, kDeadlineMs);
    QCOMPARE(restarted.state(backKey()), int(StreamState::IDLE));
    QCOMPARE(restarted.state(phone()), int(StreamState::WAITING));
    QVERIFY(restarted.anyStream(phone()));
    stopAndSettle(restarted, relays, "emulator-5556");
    QVERIFY(!restarted.anyStream(phone()));
}

void TestPhoneStreams::cameraFailureEndsTheCameraOnly_data()
{
    QTest::addColumn<bool>("codecHeader");
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("failure");
    QTest::newRow("no camera of that facing") << false << QString() << int(CameraFailure::FACING_MISSING);
    QTest::newRow("the stream played, the server said nothing") << true << QString() << int(CameraFailure::NONE);
    QTest::newRow("another app took the camera")
        << true << "[server] WARN: Camera disconnected\n" << int(CameraFailure::DISCONNECTED);
}

void TestPhoneStreams::cameraFailureEndsTheCameraOnly()
{
    QFETCH(bool, codecHeader);
    QFETCH(QString, output);
    FlvUtils relays;
    PhoneStreams streams(relays);
    useOwnPorts(streams);
    // The phone's sound would need a sound connection the stand-in does not serve.
    streams.setPhoneSound(false);
    QSignalSpy launch(&streams, &PhoneStreams::launch);
    streams.start(phone(), "emulator-5554");
    streams.start(phone(), "emulator-5554", back());
    QCOMPARE(launch.count(), 2);
    const QString screenScid = launch.at(0).at(3).toString();
    const QString cameraScid = launch.at(1).at(3).toString();
    QSignalSpy relayStates(&relays, &FlvUtils::flvServerState);
    std::unique_ptr<CodecHeaderPhone> device;
    QTcpSocket broadcaster;
    if (codecHeader) {
        // A broadcaster connects to the camera's code: its relay reads the codec header.
        device = std::make_unique<CodecHeaderPhone>(launch.at(1).at(2).toInt());
        QVERIFY(device->listening);
        broadcaster.connectToHost(QHostAddress::LocalHost, quint16(streams.listenPort(backKey())));
        QVERIFY(broadcaster.waitForConnected(kDeadlineMs));
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(relayStates.begin(), relayStates.end(),
                                             [](const QList<QVariant> &state) {
                                                 return state.at(0).toString() == "emulator-5554#back"
                                                        && state.at(1).toInt() == int(FLVServer::DeviceHeaderRead);
                                             }),
                                 kDeadlineMs);
    }
    QTEST(int(streams.cameraFailure("emulator-5554", cameraScid, output)), "failure");
    // The screen's server is never read as a camera's.
    QCOMPARE(streams.cameraFailure("emulator-5554", screenScid, "[server] WARN: Camera disconnected\n"),
             CameraFailure::NONE);

    QSignalSpy problems(&streams, &PhoneStreams::problem);
    streams.cameraFailed("emulator-5554", cameraScid, Problem::CAMERA_DISCONNECTED);
    QCOMPARE(problems.count(), 1);
    QCOMPARE(problems.at(0).at(1).toInt(), int(Problem::CAMERA_DISCONNECTED));
    QCOMPARE(streams.state(backKey()), int(StreamState::IDLE));
    QCOMPARE(streams.state(phone()), int(StreamState::WAITING));
    QTRY_COMPARE_WITH_TIMEOUT(relays.relayCount(), 1, kDeadlineMs);
    // A camera failure named for the screen's server is not the screen's.
    streams.cameraFailed("emulator-5554", screenScid, Problem::CAMERA_DISCONNECTED);
    QCOMPARE(streams.state(phone()), int(StreamState::WAITING));
    QCOMPARE(problems.count(), 1);
    stopAndSettle(streams, relays, "emulator-5554");
}

void TestPhoneStreams::chosenSourceIsRemembered()
{
    {
        FlvUtils relays;
        PhoneStreams streams(relays);
        QCOMPARE(streams.chosenSource(phone()), VideoSource::screen());
        QSignalSpy changed(&streams, &PhoneStreams::changed);
        streams.chooseSource(phone(), VideoSource::byId("5"));
        QCOMPARE(changed.count(), 1);
        streams.chooseSource("TAVSIM000002", back());
    }
    FlvUtils relays;
    PhoneStreams restarted(relays);
    QCOMPARE(restarted.chosenSource(phone()), VideoSource::byId("5"));
    QCOMPARE(restarted.chosenSource("TAVSIM000002"), back());
}

QTEST_GUILESS_MAIN(TestPhoneStreams)

#include "tst_phonestreams.moc"
