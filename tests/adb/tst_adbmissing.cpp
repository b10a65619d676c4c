// No adb beside the program and none on PATH: every run reports code 4 and then a finished
// task without output, so queues and server pool items move on.
#include "adb/adbprocess.h"
#include "queueowner.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Global, because a Qt message handler is a plain function pointer and cannot carry an object with
// it.
QStringList logLines;

// Keeps the line and does not pass it on, so messages logged during these tests are not printed.
void keepLogLine(QtMsgType, const QMessageLogContext &, const QString &message) { logLines << message; }

} // namespace

// The order of the slots matters: Qt Test runs them as declared, and pathIsLoggedOnce() reads what
// the earlier runs logged.
class TestAdbMissing : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void queueMovesOn();
    void serverRunIsReportedFinished();
    void pathIsLoggedOnce();

private:
    QTemporaryDir emptyBin_;
    QtMessageHandler previousHandler_ = nullptr;
};

void TestAdbMissing::initTestCase()
{
    qRegisterMetaType<AdbProcess::ADB_EXEC_RESULT>();
    QVERIFY(emptyBin_.isValid());
    // An adb beside the test program would be found in spite of the emptied PATH, so its absence
    // is checked first. PATH and the handler are set before any run, because the lookup happens
    // once and is logged then.
    QVERIFY(!QFileInfo::exists(QCoreApplication::applicationDirPath() + "/adb"));
    qputenv("PATH", emptyBin_.path().toLocal8Bit());
    previousHandler_ = qInstallMessageHandler(keepLogLine);
}

void TestAdbMissing::cleanupTestCase() { qInstallMessageHandler(previousHandler_); }

void TestAdbMissing::queueMovesOn()
{
    AdbProcess adb;
    QueueOwner owner(&adb);
    adb.devices(100, 0);
    adb.getDeviceName(101, 12, "emulator-5554");
    adb.addTask(102, 50, "emulator-5554", {"forward", "tcp:55001", "localabstract:scrcpy_00004e22"});
    QTRY_COMPARE_WITH_TIMEOUT(owner.results.size(), 3, 10000);
    QCOMPARE(owner.wakeups, 1);
    // One code per task and no start reported: a missing adb fails before any process exists.
    QCOMPARE(owner.codes, (QList<int>{AdbProcess::ADB_EXEC_NOT_FOUND, AdbProcess::ADB_EXEC_NOT_FOUND,
                                      AdbProcess::ADB_EXEC_NOT_FOUND}));
    const QList<int> ids{owner.results[0].id, owner.results[1].id, owner.results[2].id};
    QCOMPARE(ids, (QList<int>{100, 101, 102}));
    QCOMPARE(owner.results[1].type, 12);
    QCOMPARE(owner.results[1].serial, QStringLiteral("emulator-5554"));
    QCOMPARE(owner.results[1].args, (QStringList{"shell", "getprop"}));
    for (const TaskResult &result : owner.results)
        QCOMPARE(result.output, QString());
    // The owner removed each task on its result, so nothing is left to start.
    QVERIFY(!adb.doTask());
    QVERIFY(!adb.isRuning());
}

void TestAdbMissing::serverRunIsReportedFinished()
{
    // A pool item is freed by the task result of its server run.
    AdbProcess pooled;
    QSignalSpy codes(&pooled, &AdbProcess::adbProcessResult);
    QSignalSpy results(&pooled, &AdbProcess::adbTaskResult);
    pooled.runServerOnDevice(99, 222, "emulator-5554", "/data/local/tmp/tavimo.jar", 1080, 8000000, "00004e22", 60);
    // Succeeds only if the result comes later from the event loop; one emitted inside
    // runServerOnDevice() would already be past when this wait begins.
    QVERIFY(results.wait(10000));
    QCOMPARE(codes.count(), 1);
    QCOMPARE(codes.first().first().value<AdbProcess::ADB_EXEC_RESULT>(), AdbProcess::ADB_EXEC_NOT_FOUND);
    QCOMPARE(results.count(), 1);
    QCOMPARE(results.first().at(0).toInt(), 99);
    QCOMPARE(results.first().at(1).toInt(), 222);
    QCOMPARE(results.first().at(2).toString(), QStringLiteral("emulator-5554"));
}

void TestAdbMissing::pathIsLoggedOnce()
{
    // Runs after the others: the lookup happened at the first run only.
    QCOMPARE(logLines.filter(QRegularExpression("^adb path: ")).size(), 1);
    // The logged path is the one beside the program, although no file exists there.
    QCOMPARE(logLines.filter("adb path: " + QCoreApplication::applicationDirPath() + "/adb").size(), 1);
    QCOMPARE(logLines.filter("not found beside the program nor on PATH").size(), 1);
}

QTEST_GUILESS_MAIN(TestAdbMissing)
#include "tst_adbmissing.moc"
