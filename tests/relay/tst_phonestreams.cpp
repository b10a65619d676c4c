// Each phone's stream with real relays: its code kept across stops and program restarts, a
// new code when another program holds the port, streams resumed after a restart, Stop by the
// connection's serial, and the resume and sound settings kept.
#include "relay/flvutils.h"
#include "relay/phonestreams.h"

#include <QDir>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <memory>

namespace {

// Puts PhoneStreams and the FlvUtils that runs its relays through start, stop and restart in one
// process, with signal spies and direct calls in place of a phone. The usual order is start, stop,
// the relay's end, then refreshDone; stopAndSettle covers the last three so that the next start
// finds nothing pending. A program restart is played by destroying one PhoneStreams and building
// another, which knows only what was saved. That saved state would also leak between cases, so
// init removes it first.
constexpr int kDeadlineMs = 20000;

QString phone() { return QStringLiteral("TAVSIM000001"); }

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

private:
    // Stops the phone's stream and waits until its relay is gone and its refresh is reported.
    void stopAndSettle(PhoneStreams &streams, FlvUtils &relays, const QString &adbSerial);
};

void TestPhoneStreams::initTestCase()
{
    // AppDataLocation is built from these two names, so they must be set before init() first looks
    // the path up.
    QCoreApplication::setOrganizationName("Orvale");
    QCoreApplication::setApplicationName("Tavimo");
}

// Runs before each test function and again before each data row. A missing file only makes
// remove() return false, so a first run needs no special case.
void TestPhoneStreams::init()
{
    // Every case starts from no remembered streams.
    QFile::remove(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/streams.ini");
}

void TestPhoneStreams::stopAndSettle(PhoneStreams &streams, FlvUtils &relays, const QString &adbSerial)
{
    // Created before stop(), as a spy misses whatever was emitted earlier.
    QSignalSpy finished(&relays, &FlvUtils::flvServerFinished);
    streams.stop(phone());
    // Both waits run the event loop, so the relay's end can be noticed. On a timeout the macro
    // returns from this helper only: refreshDone is skipped and the calling test carries on,
    // already marked as failed.
    QTRY_COMPARE_WITH_TIMEOUT(relays.relayCount(), 0, kDeadlineMs);
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() >= 1, kDeadlineMs);
    // Takes the connection's serial, not the phone's id. Without this call a following start would
    // stay in STARTING, as startWaitsForTheStoppedRelay shows.
    streams.refreshDone(adbSerial);
}

void TestPhoneStreams::startServesTheCode()
{
    FlvUtils relays;
    PhoneStreams streams(relays);
    QSignalSpy launch(&streams, &PhoneStreams::launch);
    streams.start(phone(), "emulator-5554");
    QCOMPARE(streams.state(phone()), int(StreamState::WAITING));
    // No event loop has run since start(), so the launch must have been emitted inside that call.
    QCOMPARE(launch.count(), 1);
    const int port = streams.listenPort(phone());
    QCOMPARE(streams.code(phone()), QStringLiteral("tcp://:%1").arg(port));
    QCOMPARE(launch.at(0).at(0).toString(), phone());
    QCOMPARE(launch.at(0).at(1).toString(), QStringLiteral("emulator-5554"));
    // Only the shape is checked, exactly eight lowercase hex digits, as in 00c0ffee.
    QVERIFY(launch.at(0).at(3).toString().contains(QRegularExpression("^[0-9a-f]{8}$")));
    // The relay listens on the code's port.
    QTcpSocket broadcaster;
    broadcaster.connectToHost(QHostAddress::LocalHost, quint16(port));
    QVERIFY(broadcaster.waitForConnected(kDeadlineMs));
    QSignalSpy teardown(&streams, &PhoneStreams::teardown);
    stopAndSettle(streams, relays, "emulator-5554");
    QCOMPARE(teardown.count(), 1);
    // stop() was given the phone's id, yet the teardown must name the connection that start() was
    // given.
    QCOMPARE(teardown.at(0).at(0).toString(), QStringLiteral("emulator-5554"));
    QCOMPARE(streams.state(phone()), int(StreamState::IDLE));
    // An idle phone shows no code, although its port stays remembered and listenPort() still
    // returns it.
    QCOMPARE(streams.code(phone()), QString());
}

void TestPhoneStreams::sameCodeAfterStopAndRestart()
{
    FlvUtils relays;
    int port = 0;
    {
        // The inner scope ends this object before the next one is built, so the port can only come
        // back from what was saved. The relays live outside it because both objects use them.
        PhoneStreams streams(relays);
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
    // The port is known before any start in the new object.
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
    streams.start(phone(), "emulator-5554");
    const int port = streams.listenPort(phone());
    stopAndSettle(streams, relays, "emulator-5554");

    QTcpServer other;
    // Possible only after stopAndSettle: until the old relay is gone it holds this port and
    // listen() would fail.
    QVERIFY(other.listen(QHostAddress::LocalHost, quint16(port)));
    QSignalSpy problem(&streams, &PhoneStreams::problem);
    streams.start(phone(), "emulator-5554");
    const int next = streams.listenPort(phone());
    // The replacement port is already in place when start() returns, and it stays above the base
    // like the first.
    QVERIFY(next != port && next > PhoneStreams::kListenPortBase);
    QCOMPARE(problem.count(), 1);
    QCOMPARE(problem.at(0).at(1).toInt(), int(StreamState::CODE_CHANGED));
    stopAndSettle(streams, relays, "emulator-5554");
    other.close();
    // The new one is kept.
    streams.start(phone(), "emulator-5554");
    // The old port is free again by now, but the phone does not move back to it, so its code
    // changes once and not twice.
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
        streams.setResumeAutomatically(resume);
        streams.start(phone(), "emulator-5554");
        // There is no stop before the scope ends, which is what leaves the phone remembered as
        // streaming. Locals go in reverse order, so streams is destroyed before the relays it
        // uses.
        port = streams.listenPort(phone());
    }
    FlvUtils relays;
    PhoneStreams restarted(relays);
    QCOMPARE(restarted.resumeAutomatically(), resume);
    // The phone is not listed yet, so a stream to be resumed shows as DISCONNECTED; with resuming
    // off the phone is simply IDLE.
    QCOMPARE(restarted.state(phone()), int(resume ? StreamState::DISCONNECTED : StreamState::IDLE));
    QSignalSpy launch(&restarted, &PhoneStreams::launch);
    // The phone returns under another serial, 5556 instead of 5554. It must be recognised by its
    // id, and the launch must go to the new connection.
    restarted.listed(phone(), "emulator-5556");
    QCOMPARE(launch.count(), resume ? 1 : 0);
    // With resuming off no relay was started, so there is nothing to settle.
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
    streams.start(phone(), "emulator-5554");
    QCOMPARE(relays.relayCount(), 1);
    // The registry no longer knows the connection: Stop by its serial still ends the relay.
    QSignalSpy teardown(&streams, &PhoneStreams::teardown);
    streams.stop("emulator-5554");
    QCOMPARE(teardown.count(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(relays.relayCount(), 0, kDeadlineMs);
    // IDLE does not depend on refreshDone, which this case never calls.
    QCOMPARE(streams.state(phone()), int(StreamState::IDLE));
}

void TestPhoneStreams::startWaitsForTheStoppedRelay()
{
    FlvUtils relays;
    PhoneStreams streams(relays);
    streams.start(phone(), "emulator-5554");
    const int port = streams.listenPort(phone());
    // Created after the first start, so it counts only launches of the second one.
    QSignalSpy launch(&streams, &PhoneStreams::launch);
    streams.stop(phone());
    streams.start(phone(), "emulator-5554");
    // The second start is accepted but held back, since the stopped relay may still have the port.
    QCOMPARE(streams.state(phone()), int(StreamState::STARTING));
    QCOMPARE(launch.count(), 0);
    // The old relay goes first, then the refresh: only now the next relay starts, on the same port.
    QTRY_COMPARE_WITH_TIMEOUT(relays.relayCount(), 0, kDeadlineMs);
    QCOMPARE(launch.count(), 0);
    streams.refreshDone("emulator-5554");
    // The held start goes out from within refreshDone(), with no further call to start().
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
            // The exact list, order included, that launch must carry as its argument 4; an empty
            // list means no sound.
            QStringList sound;
            StreamState::Problem note;
        } versions[] = {
            {33, {"audio=true", "audio_codec=aac", "audio_source=playback", "audio_dup=true"}, StreamState::NO_PROBLEM},
            {31, {"audio=true", "audio_codec=aac"}, StreamState::NO_PROBLEM},
            {29, {}, StreamState::SOUND_NEEDS_ANDROID_11},
        };
        for (const auto &version : versions) {
            streams.setSdk(phone(), version.sdk);
            streams.start(phone(), "emulator-5554");
            // The spy keeps every launch since the first start, so the current one is the last.
            QCOMPARE(launch.last().at(4).toStringList(), version.sound);
            QCOMPARE(streams.note(phone()), int(version.note));
            stopAndSettle(streams, relays, "emulator-5554");
        }
        QSignalSpy changed(&streams, &PhoneStreams::phoneSoundChanged);
        // Version 33 gives four sound arguments, so the size check below can tell a kept setting
        // from one switched off midway.
        streams.setSdk(phone(), 33);
        streams.start(phone(), "emulator-5554");
        streams.setPhoneSound(false);
        QCOMPARE(changed.count(), 1);
        // The running stream keeps what it started with; the next start has no sound.
        QCOMPARE(launch.last().at(4).toStringList().size(), 4);
        stopAndSettle(streams, relays, "emulator-5554");
        streams.start(phone(), "emulator-5554");
        QCOMPARE(launch.last().at(4).toStringList(), QStringList());
        // Sound switched off by the setting is no problem to report, unlike version 29 above,
        // where sound is wanted but not available.
        QCOMPARE(streams.note(phone()), int(StreamState::NO_PROBLEM));
        stopAndSettle(streams, relays, "emulator-5554");
    }
    PhoneStreams restarted(relays);
    QVERIFY(!restarted.phoneSound());
    restarted.setPhoneSound(true);
    // The temporary object is built while restarted still exists, so setPhoneSound() has to save
    // at once and not on destruction.
    QVERIFY(PhoneStreams(relays).phoneSound());
}

// Gives the tests a QCoreApplication, whose event loop the timed waits need, without requiring a
// display.
QTEST_GUILESS_MAIN(TestPhoneStreams)

#include "tst_phonestreams.moc"
