// A stuck adb: a stand-in on PATH that sleeps instead of answering "shell getprop" (as adb
// does when the phone stops answering mid-command). The run is ended at its time limit and
// reported as a failure of its own task; the queue moves on. The capture server's run has
// no limit.
#include "adb/adbprocess.h"
#include "adb/adbtimelimit.h"
#include "queueowner.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

class TestAdbTimeout : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void stuckRunIsEndedAndQueueMovesOn();

private:
    QList<qint64> standInPids() const;
    QTemporaryDir bin_;
};

void TestAdbTimeout::initTestCase()
{
    qRegisterMetaType<AdbProcess::ADB_EXEC_RESULT>();
    QVERIFY(bin_.isValid());
    QVERIFY(!QFileInfo::exists(QCoreApplication::applicationDirPath() + "/adb"));
    QFile script(bin_.filePath("adb"));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n"
                 "echo $$ >> \"$(dirname \"$0\")/pids\"\n"
                 "case \"$*\" in\n"
                 "  *getprop*|*com.genymobile.scrcpy.Server*) exec sleep 600 ;;\n"
                 "esac\n"
                 "echo \"stand-in $*\"\n");
    script.close();
    QVERIFY(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));
    qputenv("PATH", bin_.path().toLocal8Bit() + ":/usr/bin:/bin");
    QCOMPARE(AdbProcess::getAdbPath(), bin_.filePath("adb"));
}

QList<qint64> TestAdbTimeout::standInPids() const
{
    QFile file(bin_.filePath("pids"));
    QList<qint64> pids;
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : file.readAll().split('\n'))
            if (!line.isEmpty())
                pids << line.toLongLong();
    }
    return pids;
}

void TestAdbTimeout::stuckRunIsEndedAndQueueMovesOn()
{
    AdbProcess server;
    QSignalSpy serverResults(&server, &AdbProcess::adbTaskResult);
    server.runServerOnDevice(99, 222, "emulator-5554", "/data/local/tmp/tavimo.jar", 720, 2000000, "00001234");

    AdbProcess adb;
    QueueOwner owner(&adb);
    QElapsedTimer clock;
    clock.start();
    adb.getDeviceName(101, 12, "emulator-5554");
    adb.addTask(102, 0, QString(), {"version"});

    // Past the query limit, with room for a loaded machine.
    QVERIFY(owner.waitForResults(2, adbtimelimit::QueryMs + 20000));
    // Qt's coarse timers may fire up to 5 % early.
    QVERIFY2(clock.elapsed() >= adbtimelimit::QueryMs * 9 / 10, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(owner.results[0].id, 101);
    QCOMPARE(owner.results[0].output, QString());
    QVERIFY2(owner.results[0].errorOutput.contains("adb did not finish within 10 s: -s emulator-5554 shell getprop"),
             qPrintable(owner.results[0].errorOutput));
    QCOMPARE(owner.results[1].id, 102);
    QCOMPARE(owner.results[1].output, QStringLiteral("stand-in version"));
    QCOMPARE(owner.codes, (QList<int>{AdbProcess::ADB_EXEC_STARTED, AdbProcess::ADB_EXEC_TIMED_OUT,
                                      AdbProcess::ADB_EXEC_STARTED, AdbProcess::ADB_EXEC_SUCCESS}));

    // The stuck process is gone; the capture server's run, started first, still runs.
    const QList<qint64> pids = standInPids();
    QCOMPARE(pids.size(), 3);
    QVERIFY(server.isRuning());
    QCOMPARE(serverResults.count(), 0);
    QVERIFY(pids.contains(server.processId()));
    for (const qint64 pid : pids) {
        if (pid != server.processId())
            QVERIFY(QTest::qWaitFor([&] { return ::kill(pid_t(pid), 0) != 0; }, 10000));
    }
    server.kill();
    QVERIFY(serverResults.wait(10000));
}

QTEST_GUILESS_MAIN(TestAdbTimeout)
#include "tst_adbtimeout.moc"
