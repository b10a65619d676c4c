// The task queue of AdbProcess with the real adb, on commands that need no adb server.
#include "adb/adbprocess.h"
#include "queueowner.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

class TestAdbQueue : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void tasksRunInOrderAfterOneWakeup();
    void removeTaskRemovesFirstWithId();
    void doTaskTwiceRunsHeadTwice();
    void doTaskOnEmptyQueue();
    void failingRunReportsCodeThree();
    void busyRunKeepsItsIdentity_data();
    void busyRunKeepsItsIdentity();
    void serverCommandLine_data();
    void serverCommandLine();

private:
    QByteArray m_serverPort;
};

namespace {
// Points adb at another server for a scope. isolated.sh's private port comes back afterwards,
// also when a check fails: later adb calls must never reach the machine's default server.
class AdbServerPortScope
{
public:
    explicit AdbServerPortScope(quint16 port)
        : had_(qEnvironmentVariableIsSet(kName)), previous_(qgetenv(kName))
    {
        qputenv(kName, QByteArray::number(port));
    }
    ~AdbServerPortScope()
    {
        if (had_)
            qputenv(kName, previous_);
        else
            qunsetenv(kName);
    }
    AdbServerPortScope(const AdbServerPortScope &) = delete;
    AdbServerPortScope &operator=(const AdbServerPortScope &) = delete;

private:
    static constexpr const char *kName = "ANDROID_ADB_SERVER_PORT";
    const bool had_;
    const QByteArray previous_;
};
} // namespace

void TestAdbQueue::initTestCase()
{
    QVERIFY2(QFileInfo(AdbProcess::getAdbPath()).isExecutable(), "needs adb (Debian package adb)");
    m_serverPort = qgetenv("ANDROID_ADB_SERVER_PORT");
    QVERIFY2(!m_serverPort.isEmpty(), "run through tests/support/isolated.sh (a private adb server port)");
}

void TestAdbQueue::cleanup()
{
    // Every case leaves the private adb server port as it found it.
    QCOMPARE(qgetenv("ANDROID_ADB_SERVER_PORT"), m_serverPort);
}

void TestAdbQueue::tasksRunInOrderAfterOneWakeup()
{
    AdbProcess adb;
    QSignalSpy wakeups(&adb, &AdbProcess::adbTaskWakeup);
    // No owner yet: the queue only fills.
    adb.addTask(101, 0, QString(), {"version"});
    adb.addTask(102, 12, QString(), {"version"});
    adb.addTask(103, 81, QString(), {"help"});
    QCOMPARE(wakeups.count(), 1);

    QueueOwner owner(&adb);
    QVERIFY(adb.doTask());
    QTRY_COMPARE_WITH_TIMEOUT(owner.results.size(), 3, 20000);
    QCOMPARE(wakeups.count(), 1);
    QCOMPARE(owner.results[0].id, 101);
    QCOMPARE(owner.results[1].id, 102);
    QCOMPARE(owner.results[2].id, 103);
    QCOMPARE(owner.results[1].type, 12);
    QCOMPARE(owner.results[2].args, QStringList{"help"});
    QVERIFY(owner.results[0].output.startsWith("Android Debug Bridge version"));
    QCOMPARE(owner.results[0].output, owner.results[0].output.trimmed());
    // Each run: started, then success. "help" prints its text but the status decides.
    QCOMPARE(owner.codes.mid(0, 4), (QList<int>{AdbProcess::ADB_EXEC_STARTED, AdbProcess::ADB_EXEC_SUCCESS,
                                                AdbProcess::ADB_EXEC_STARTED, AdbProcess::ADB_EXEC_SUCCESS}));
    QVERIFY(!adb.doTask()); // all removed

    // Empty again: the next task wakes the owner up.
    adb.addTask(104, 0, QString(), {"version"});
    QCOMPARE(wakeups.count(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(owner.results.size(), 4, 10000);
}

void TestAdbQueue::removeTaskRemovesFirstWithId()
{
    AdbProcess adb;
    adb.addTask(7, 1, QString(), {"version"});
    adb.addTask(7, 2, QString(), {"version"});
    adb.addTask(8, 3, QString(), {"version"});
    QVERIFY(adb.removeTask(7));
    QVERIFY(adb.removeTask(1234)); // not queued: no change, still true

    QSignalSpy results(&adb, &AdbProcess::adbTaskResult);
    QVERIFY(adb.doTask());
    QVERIFY(results.wait(10000));
    QCOMPARE(results.last().at(0).toInt(), 7);
    QCOMPARE(results.last().at(1).toInt(), 2);
    QVERIFY(adb.removeTask(7));
    QVERIFY(adb.doTask());
    QVERIFY(results.wait(10000));
    QCOMPARE(results.last().at(0).toInt(), 8);
    QVERIFY(adb.removeTask(8));
    QVERIFY(!adb.doTask());
}

void TestAdbQueue::doTaskTwiceRunsHeadTwice()
{
    AdbProcess adb;
    adb.addTask(5, 0, QString(), {"version"});
    QSignalSpy results(&adb, &AdbProcess::adbTaskResult);
    QVERIFY(adb.doTask());
    QVERIFY(results.wait(10000));
    QVERIFY(adb.doTask());
    QVERIFY(results.wait(10000));
    QCOMPARE(results.count(), 2);
    QCOMPARE(results.at(1).at(0).toInt(), 5);
}

void TestAdbQueue::doTaskOnEmptyQueue()
{
    AdbProcess adb;
    QSignalSpy codes(&adb, &AdbProcess::adbProcessResult);
    QVERIFY(!adb.doTask());
    QVERIFY(!adb.isRuning());
    QCOMPARE(codes.count(), 0);
}

void TestAdbQueue::failingRunReportsCodeThree()
{
    // An unknown command: adb prints its complaint on the error channel and exits 1.
    AdbProcess adb;
    QueueOwner owner(&adb);
    adb.addTask(9, 4, QString(), {"no-such-command"});
    QTRY_COMPARE_WITH_TIMEOUT(owner.results.size(), 1, 10000);
    QCOMPARE(owner.codes, (QList<int>{AdbProcess::ADB_EXEC_STARTED, AdbProcess::ADB_EXEC_FAILED}));
    QCOMPARE(owner.results[0].output, QString());
    QVERIFY2(owner.results[0].errorOutput.contains("no-such-command"), qPrintable(owner.results[0].errorOutput));
    QCOMPARE(owner.results[0].errorOutput, owner.results[0].errorOutput.trimmed());
}

void TestAdbQueue::busyRunKeepsItsIdentity_data()
{
    QTest::addColumn<bool>("startServer");
    QTest::newRow("doTask") << false;
    QTest::newRow("runServerOnDevice") << true;
}

// A start while a queued run is going on is refused and changes nothing: the run reports
// under its own id and arguments, and the owner then removes it, so it never runs twice.
void TestAdbQueue::busyRunKeepsItsIdentity()
{
    QFETCH(bool, startServer);

    // An adb server that accepts and holds its answer back keeps the run going.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    const AdbServerPortScope port(server.serverPort());
    AdbProcess adb;
    QueueOwner owner(&adb);
    adb.addTask(5, 3, QString(), {"devices"});
    QVERIFY(server.waitForNewConnection(10000));
    QTcpSocket *client = server.nextPendingConnection();
    QVERIFY(adb.isRuning());
    const qint64 pid = adb.processId();

    if (startServer)
        adb.runServerOnDevice(99, 222, "emulator-5554", "/data/local/tmp/tavimo.jar", 720, 2000000, "00001234");
    else
        QVERIFY(!adb.doTask());
    QCOMPARE(adb.processId(), pid);

    client->write("FAIL0004gone");
    client->flush();
    QVERIFY(owner.waitForResults(1, 10000));
    QCOMPARE(owner.results[0].id, 5);
    QCOMPARE(owner.results[0].type, 3);
    QCOMPARE(owner.results[0].args, QStringList{"devices"});
    // The owner removed the head and found the queue empty: nothing runs again.
    QVERIFY(!adb.isRuning());
    QVERIFY(!adb.doTask());
    QCOMPARE(owner.results.size(), 1);
    QCOMPARE(owner.codes, (QList<int>{AdbProcess::ADB_EXEC_STARTED, AdbProcess::ADB_EXEC_FAILED}));
}


void TestAdbQueue::serverCommandLine_data()
{
    QTest::addColumn<QStringList>("sound");
    QTest::addColumn<QStringList>("tail");
    QTest::newRow("picture only") << QStringList()
                                  << QStringList{"tunnel_forward=true", "audio=false", "scid=00001234"};
    const QStringList playback{"audio=true", "audio_codec=aac", "audio_source=playback", "audio_dup=true"};
    QTest::newRow("with the phone's sound")
        << playback << QStringList{"tunnel_forward=true"} + playback + QStringList{"scid=00001234"};
}

// The capture server's command line, as the run reports it (the adb server refuses at once).
void TestAdbQueue::serverCommandLine()
{
    QFETCH(QStringList, sound);
    QFETCH(QStringList, tail);
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    connect(&server, &QTcpServer::newConnection, &server, [&server] {
        QTcpSocket *client = server.nextPendingConnection();
        client->write("FAIL0004gone");
        client->flush();
    });
    const AdbServerPortScope port(server.serverPort());
    AdbProcess adb;
    QueueOwner owner(&adb);
    adb.runServerOnDevice(99, 222, "emulator-5554", "/data/local/tmp/tavimo.jar", 720, 2000000, "00001234", 60, sound);
    QVERIFY(owner.waitForResults(1, 10000));
    const QStringList args = owner.results[0].args;
    QCOMPARE(args.mid(0, 6), (QStringList{"shell", "CLASSPATH=/data/local/tmp/tavimo.jar", "app_process", "/",
                                          "com.genymobile.scrcpy.Server", "3.0.2"}));
    QCOMPARE(args.mid(args.size() - tail.size()), tail);
}

QTEST_GUILESS_MAIN(TestAdbQueue)
#include "tst_adbqueue.moc"
