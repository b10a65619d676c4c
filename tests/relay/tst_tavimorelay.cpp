// The headless relay command: arguments, one state code per line, clean stop on a signal.
#include "fakecaptureserver.h"
#include "relaystream.h"
#include "testenv.h"

#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <csignal>

namespace {

// The command is run from the build tree, so it must be built before this test.
QString program() { return testenv::buildDir() + "/tools/relay/tavimo-relay"; }

} // namespace

class TestTavimoRelay : public QObject
{
    Q_OBJECT

private slots:
    void badArguments_data();
    void badArguments();
    void signalStops_data();
    void signalStops();
};

// The command wants exactly three arguments: serial, listen port and the capture server's port.
// Ports go from 1 to 65535, so both 0 and 65536 are refused.
void TestTavimoRelay::badArguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("none") << QStringList();
    QTest::newRow("two") << QStringList{"dev", "57001"};
    QTest::newRow("port not a number") << QStringList{"dev", "x", "55001"};
    QTest::newRow("port 0") << QStringList{"dev", "57001", "0"};
    QTest::newRow("port out of range") << QStringList{"dev", "65536", "55001"};
    QTest::newRow("empty serial") << QStringList{"", "57001", "55001"};
}

void TestTavimoRelay::badArguments()
{
    QFETCH(QStringList, args);
    QProcess relay;
    relay.start(program(), args);
    QVERIFY(relay.waitForFinished(10000));
    QCOMPARE(relay.exitStatus(), QProcess::NormalExit);
    QCOMPARE(relay.exitCode(), 2);
    // Standard output carries state codes for a reader, so a usage error must leave it empty.
    QVERIFY(relay.readAllStandardOutput().isEmpty());
}

void TestTavimoRelay::signalStops_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("streaming");
    QTest::addColumn<QByteArray>("output");
    QTest::newRow("SIGTERM while waiting for the broadcaster") << int(SIGTERM) << false << QByteArray("20\n");
    // The test sends the signal once it has read 6, so the 7 comes from the shutdown.
    QTest::newRow("SIGINT while streaming") << int(SIGINT) << true << QByteArray("20\n0\n2\n6\n7\n");
}

void TestTavimoRelay::signalStops()
{
    QFETCH(int, signal);
    QFETCH(bool, streaming);
    QFETCH(QByteArray, output);

    FakeCaptureServer phone;
    // The phone keeps its connection open after the script. If it closed, the relay could end by
    // itself and the signal would prove nothing.
    phone.setScript(relaystream::streamStart(), FakeCaptureServer::After::StayOpen);
    const quint16 port = testenv::freeTcpPort();
    QProcess relay;
    relay.start(program(), {"dev", QString::number(port), QString::number(phone.port())});
    QVERIFY(relay.waitForStarted());
    QByteArray out;
    // Output arrives in pieces, so each retry appends to what was read before. The same buffer
    // serves the later checks.
    QTRY_VERIFY_WITH_TIMEOUT((out += relay.readAllStandardOutput()).startsWith("20\n"), 10000);
    // Declared outside the branch so that the connection is still up when the signal is sent.
    QTcpSocket broadcaster;
    if (streaming) {
        QTRY_VERIFY_WITH_TIMEOUT(testenv::connectTo(broadcaster, port), 5000);
        QTRY_VERIFY_WITH_TIMEOUT((out += relay.readAllStandardOutput()).endsWith("6\n"), 10000);
    } else {
        // Code 20 alone does not show that the port is open, so the test waits for the listener
        // before it sends the signal.
        QTRY_VERIFY_WITH_TIMEOUT(testenv::tcpListening(port), 5000);
    }
    ::kill(pid_t(relay.processId()), signal);
    QVERIFY(relay.waitForFinished(10000));
    // A process killed by the signal's default action would be a CrashExit. NormalExit with code 0
    // shows that the relay caught it and wound down.
    QCOMPARE(relay.exitStatus(), QProcess::NormalExit);
    QCOMPARE(relay.exitCode(), 0);
    QCOMPARE(out + relay.readAllStandardOutput(), output);
}

QTEST_GUILESS_MAIN(TestTavimoRelay)
#include "tst_tavimorelay.moc"
