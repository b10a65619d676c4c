// The worker that carries a command's output lines to a script function: calls emitted from
// the command's thread arrive in order on the script's thread, and a worker let go of right
// after its last call still makes every call, also when deferred deletions are flushed
// before the queued calls are delivered (as QTest's QTRY loop and a finished child's agent
// can make happen).
#include "process/processjsworker.h"

#include <QCoreApplication>
#include <QQmlEngine>
#include <QPointer>
#include <QTest>
#include <QThread>

#include <memory>

class Seen : public QObject
{
    Q_OBJECT
public:
    QStringList calls;
    Q_INVOKABLE void take(const QString &call) { calls.append(call); }
};

class ProcessJsWorkerTest : public QObject
{
    Q_OBJECT
private slots:
    void retiredWorkerMakesItsQueuedCalls_data();
    void retiredWorkerMakesItsQueuedCalls();
};

void ProcessJsWorkerTest::retiredWorkerMakesItsQueuedCalls_data()
{
    QTest::addColumn<bool>("flushDeletionsFirst");
    QTest::newRow("event loop in order") << false;
    QTest::newRow("deferred deletions flushed first") << true;
}

void ProcessJsWorkerTest::retiredWorkerMakesItsQueuedCalls()
{
    QFETCH(bool, flushDeletionsFirst);
    QQmlEngine engine;
    Seen seen;
    engine.globalObject().setProperty(QStringLiteral("seen"), engine.newQObject(&seen));
    QQmlEngine::setObjectOwnership(&seen, QQmlEngine::CppOwnership);
    const QJSValue callback = engine.evaluate(QStringLiteral("(function (line) { seen.take(line) })"));
    QVERIFY(callback.isCallable());

    // Made on the command's thread and handed to this one, as the command's agent does.
    QPointer<ProcessJSWorker> worker;
    QThread *const scriptThread = QThread::currentThread();
    std::unique_ptr<QThread> command(QThread::create([&] {
        auto *made = new ProcessJSWorker(callback, scriptThread);
        worker = made;
        for (const char *line : {"first", "second", "crash record"})
            emit made->callBackSignal({QJSValue(QString::fromLatin1(line))});
        made->retire();
    }));
    command->start();
    QVERIFY(command->wait(10000));
    QVERIFY(worker);
    QVERIFY(seen.calls.isEmpty());

    if (flushDeletionsFirst)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTRY_VERIFY(!worker);
    QCOMPARE(seen.calls, (QStringList{"first", "second", "crash record"}));
}

QTEST_MAIN(ProcessJsWorkerTest)
#include "tst_processjsworker.moc"
