// The relay facade: start and stop by serial, code forwarding, disposal of ended relays.
#include "fakecaptureserver.h"
#include "relaystream.h"
#include "testenv.h"

#include "config/configagent.h"
#include "relay/flvutils.h"

#include <QDir>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <memory>

namespace {

using Codes = QList<QPair<QString, int>>;

// A spy records one argument list per emission, here serial first and code second. The pairs keep
// the order of emission, so comparing with a Codes literal checks order and number of codes as
// well as their values.
Codes codesOf(const QSignalSpy &spy)
{
    Codes codes;
    for (const QList<QVariant> &args : spy)
        codes << qMakePair(args.at(0).toString(), args.at(1).toInt());
    return codes;
}

// Global because a Qt message handler is a plain function pointer and can carry no captured state.
// A test that reads it has to clear it first.
QStringList logLines;
void collectLog(QtMsgType, const QMessageLogContext &, const QString &message) { logLines << message; }

} // namespace

// Tests build their own FlvUtils, so no relay outlives the test that started it. Ports come from
// the system rather than being fixed, which lets several relays run side by side.
class TestFlvUtils : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void startReportsAtOnce();
    void stopReachesOldestRelayOfSerial();
    void stopWithoutRelayChangesNothing_data();
    void stopWithoutRelayChangesNothing();
    void endedRelayForwardedAndRemovedOnce();
    void relayEndingWithoutCodeIsDropped();
    void destructionStopsAndJoinsRelays();
    void captureDirFixedByFirstCall();
    void configIni();
    void versionMatchesTheInstallation();
};

void TestFlvUtils::initTestCase()
{
    // Both names become part of AppDataLocation, which captureDirFixedByFirstCall reads; QtTest
    // runs initTestCase before the tests.
    QCoreApplication::setOrganizationName("Orvale");
    QCoreApplication::setApplicationName("Tavimo");
}

void TestFlvUtils::startReportsAtOnce()
{
    FlvUtils utils;
    QSignalSpy spy(&utils, &FlvUtils::flvServerState);
    logLines.clear();
    qInstallMessageHandler(collectLog);
    const quint16 port = testenv::freeTcpPort();
    QVERIFY(utils.flvServerStart("dev", port, 55010));
    // A null handler brings back Qt's default one, so later messages no longer land in logLines.
    qInstallMessageHandler(nullptr);
    // Nothing runs the event loop between the start and this check, so the code must have been
    // emitted before flvServerStart returned.
    QCOMPARE(codesOf(spy), (Codes{{"dev", FlvUtils::FLV_SERVER_STARTED}}));
    QCOMPARE(utils.relayCount(), 1);
    QVERIFY(logLines.contains(QStringLiteral("Start FLV Server, \"dev\" lport:55010 flv server port:%1").arg(port)));
}

void TestFlvUtils::stopReachesOldestRelayOfSerial()
{
    FlvUtils utils;
    QSignalSpy finished(&utils, &FlvUtils::flvServerFinished);
    const quint16 older = testenv::freeTcpPort();
    const quint16 newer = testenv::freeTcpPort();
    utils.flvServerStart("dev", older, 1);
    utils.flvServerStart("dev", newer, 1);
    // Both ports must be open before the stop. Otherwise the later check that the older one is
    // closed could pass merely because it had not opened yet.
    QTRY_VERIFY_WITH_TIMEOUT(testenv::tcpListening(older) && testenv::tcpListening(newer), 5000);

    utils.flvServerStop("dev");
    // wait() counts just the emissions that arrive while it spins the event loop, so the end of a
    // relay has to be reported after flvServerStop has returned.
    QVERIFY(finished.wait(5000));
    QCOMPARE(utils.relayCount(), 1);
    QVERIFY(!testenv::tcpListening(older));
    QVERIFY(testenv::tcpListening(newer));

    // The same serial now finds the newer relay, because the older one has left the table: one
    // stop ends one relay.
    utils.flvServerStop("dev");
    QVERIFY(finished.wait(5000));
    QCOMPARE(utils.relayCount(), 0);
    QVERIFY(!testenv::tcpListening(newer));
}

// An empty serial is no wildcard, and serials are compared with regard to case: "DEV" must not
// stop "dev".
void TestFlvUtils::stopWithoutRelayChangesNothing_data()
{
    QTest::addColumn<QString>("serial");
    QTest::newRow("empty serial") << QString();
    QTest::newRow("other serial") << QStringLiteral("other");
    QTest::newRow("serial differing in case") << QStringLiteral("DEV");
}

void TestFlvUtils::stopWithoutRelayChangesNothing()
{
    QFETCH(QString, serial);
    FlvUtils utils;
    QSignalSpy finished(&utils, &FlvUtils::flvServerFinished);
    const quint16 port = testenv::freeTcpPort();
    utils.flvServerStart("dev", port, 1);
    QTRY_VERIFY_WITH_TIMEOUT(testenv::tcpListening(port), 5000);
    utils.flvServerStop(serial);
    // A probe connection is the broadcaster: the relay is still there to take it.
    QTcpSocket broadcaster;
    QVERIFY(testenv::connectTo(broadcaster, port));
    QCOMPARE(utils.relayCount(), 1);
    QCOMPARE(finished.count(), 0);
}

// 3 then 7: both forwarded, the relay leaves the table once and is destroyed once.
void TestFlvUtils::endedRelayForwardedAndRemovedOnce()
{
    FakeCaptureServer phone;
    // The phone sends a single zero byte and hangs up, which brings the relay to its end by
    // itself, without a stop.
    phone.setScript(QByteArray(1, '\0'), FakeCaptureServer::After::Close);
    FlvUtils utils;
    QSignalSpy spy(&utils, &FlvUtils::flvServerState);
    QSignalSpy finished(&utils, &FlvUtils::flvServerFinished);
    const quint16 port = testenv::freeTcpPort();
    utils.flvServerStart("dev", port, phone.port());
    QTcpSocket broadcaster;
    // The relay may open its port after flvServerStart has returned, so the connection is tried
    // again until it succeeds.
    QTRY_VERIFY_WITH_TIMEOUT(testenv::connectTo(broadcaster, port), 5000);
    QVERIFY(finished.wait(10000));
    // 20 is the code flvServerStart reports at once; the other three come from the running relay
    // and must have arrived by the time flvServerFinished does.
    QCOMPARE(codesOf(spy), (Codes{{"dev", 20}, {"dev", 0}, {"dev", 3}, {"dev", 7}}));
    QCOMPARE(utils.relayCount(), 0);
    QCOMPARE(finished.count(), 1);
}

void TestFlvUtils::relayEndingWithoutCodeIsDropped()
{
    // This server holds the port for the whole test, so the relay cannot listen on it and ends. No
    // code follows the 20, so removal from the table must hang on the relay's end and not on a
    // code.
    QTcpServer taken;
    QVERIFY(taken.listen(QHostAddress::LocalHost, 0));
    FlvUtils utils;
    QSignalSpy spy(&utils, &FlvUtils::flvServerState);
    QSignalSpy finished(&utils, &FlvUtils::flvServerFinished);
    utils.flvServerStart("dev", taken.serverPort(), 1);
    QVERIFY(finished.wait(5000));
    QCOMPARE(utils.relayCount(), 0);
    QCOMPARE(codesOf(spy), (Codes{{"dev", 20}}));

    // A stop for that serial now reaches the newer relay, not the dead one.
    const quint16 port = testenv::freeTcpPort();
    utils.flvServerStart("dev", port, 1);
    QTRY_VERIFY_WITH_TIMEOUT(testenv::tcpListening(port), 5000);
    utils.flvServerStop("dev");
    QVERIFY(finished.wait(5000));
    QVERIFY(!testenv::tcpListening(port));
}

// One relay waits for its broadcaster, one streams from a phone that has gone silent: both
// are blocked in waits without a time limit when the facade goes away.
void TestFlvUtils::destructionStopsAndJoinsRelays()
{
    FakeCaptureServer phone;
    phone.setScript(relaystream::streamStart(), FakeCaptureServer::After::StayOpen);
    auto utils = std::make_unique<FlvUtils>();
    QSignalSpy spy(utils.get(), &FlvUtils::flvServerState);
    const quint16 waiting = testenv::freeTcpPort();
    const quint16 streaming = testenv::freeTcpPort();
    utils->flvServerStart("a", waiting, 1);
    utils->flvServerStart("b", streaming, phone.port());
    QTcpSocket broadcaster;
    QTRY_VERIFY_WITH_TIMEOUT(testenv::connectTo(broadcaster, streaming), 5000);
    // Waiting for code 6 from "b", and for the port of "a" below, makes sure both relays are well
    // under way before the reset. Otherwise the closed ports at the end would prove nothing.
    QTRY_VERIFY_WITH_TIMEOUT(codesOf(spy).contains(qMakePair(QString("b"), 6)), 10000);
    QVERIFY(testenv::tcpListening(waiting));

    // The ports are checked right after the destructor, with no retry, so it must not return
    // before the relays have closed them.
    utils.reset();
    QVERIFY(!testenv::tcpListening(waiting));
    QVERIFY(!testenv::tcpListening(streaming));
}

void TestFlvUtils::captureDirFixedByFirstCall()
{
    FlvUtils utils;
    const QString dataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QCOMPARE(utils.screenCaptureDir("shots"), dataDir + "/shots");
    QVERIFY(QDir(dataDir + "/shots").exists());
    // The name in a second call is ignored: the first directory comes back and no new one is
    // created.
    QCOMPARE(utils.screenCaptureDir("other"), dataDir + "/shots");
    QVERIFY(!QDir(dataDir + "/other").exists());
}

void TestFlvUtils::configIni()
{
    FlvUtils utils;
    // A missing value reads as an empty string. QCOMPARE treats null and empty QStrings as equal,
    // so either passes.
    QCOMPARE(utils.readConfigIni("relay.ini", "s", "k"), QString());
    // The accented letter checks that text outside ASCII survives the way to the file and back.
    utils.wirteConfigIni("relay.ini", "s", "k", "v\u00e9");
    QCOMPARE(utils.readConfigIni("relay.ini", "s", "k"), QString("v\u00e9"));
    QCOMPARE(utils.readConfigIni("relay.ini", "s", "missing"), QString());
}

// The scripts show this version; the update check compares the installation's with it.
void TestFlvUtils::versionMatchesTheInstallation()
{
    // A new version number has to go into getVersion, Config.ini and the literal below together,
    // or one of the two comparisons fails.
    const QString shipped = ConfigAgent().getConfigFrom(testenv::buildDir() + "/Config.ini", "version");
    QCOMPARE(FlvUtils().getVersion(), QStringLiteral("2.2.4"));
    QCOMPARE(shipped, FlvUtils().getVersion());
}

QTEST_GUILESS_MAIN(TestFlvUtils)
#include "tst_flvutils.moc"
