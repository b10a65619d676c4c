// The command runner with real children (processchild): ids, the script callback and the
// thread it runs on, JSON lines without a callback, input, stop, signals, crashes, and the
// caller's destruction while commands run.
#include "process/processcaller.h"

#include <QElapsedTimer>
#include <QJSEngine>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <csignal>
#include <memory>

namespace {
const QString kChild = QStringLiteral(CHILD_PATH);

// Quotes the program path, so one with blanks stays one word. The arguments go in as they are, so
// the caller decides how they split.
QString child(const QString &arguments)
{
    return QLatin1Char('"') + kChild + QStringLiteral("\" ") + arguments;
}

// A command-line word that carries literal double quotes (three in a row give one).
QString literal(const QString &text)
{
    return QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"\""));
}

// Signal 0 delivers nothing and only checks that the process can be signalled. An ended child that
// nobody has waited for still exists as a zombie, so true also means that it was reaped.
bool processGone(qint64 pid)
{
    return ::kill(static_cast<pid_t>(pid), 0) != 0;
}
} // namespace

// Receives the script function's calls: what it was given and on which thread.
class Recorder : public QObject
{
    Q_OBJECT
public:
    QStringList texts;
    // The thread at each index belongs to the text at the same index.
    QList<QThread *> threads;

    Q_INVOKABLE void take(const QString &text)
    {
        texts.append(text);
        threads.append(QThread::currentThread());
    }
};

class ProcessCallerTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void splitsWithoutShell_data();
    void splitsWithoutShell();
    void idsAndStartFailures();
    void callbackOnCallingThread();
    void syncReturnsAfterEnd();
    void jsonLinesWithoutCallback();
    void inputLineEndings_data();
    void inputLineEndings();
    void closeEndsDeafChildAfterOneSecond();
    void killSendsBreak();
    void crashReportedBeforeFinish();
    void unknownIdsOnlyLog();
    void logOfLongLines_data();
    void logOfLongLines();
    void destructionStopsRunningCommands();

private:
    QJSValue recordingFunction();
    // The JSON lines of a command without callback, once it has finished.
    QList<QJsonObject> runForJson(const QString &commandLine, int *exitCode = nullptr);

    std::unique_ptr<QJSEngine> m_engine;
    // Owned by m_engine through newQObject, so it is never deleted here and dangles between
    // cleanup and the next init.
    Recorder *m_recorder = nullptr;
    std::unique_ptr<ProcessCaller> m_caller;
};

// Runs before each test function and each data row, so every one starts with a new caller whose
// ids begin at 1.
void ProcessCallerTest::init()
{
    m_engine = std::make_unique<QJSEngine>();
    m_recorder = new Recorder;
    m_engine->globalObject().setProperty(QStringLiteral("recorder"), m_engine->newQObject(m_recorder));
    m_caller = std::make_unique<ProcessCaller>();
}

void ProcessCallerTest::cleanup()
{
    // The caller goes first, while the engine behind the callbacks given to it still exists.
    m_caller.reset();
    m_engine.reset();
}

QJSValue ProcessCallerTest::recordingFunction()
{
    return m_engine->evaluate(QStringLiteral("(function (line) { recorder.take(line); })"));
}

// Runs one command to its end and gives its JSON objects in order. An empty list can also mean
// that the command did not start or did not finish in time; exitCode is then left untouched.
QList<QJsonObject> ProcessCallerTest::runForJson(const QString &commandLine, int *exitCode)
{
    QList<QJsonObject> objects;
    QSignalSpy finished(m_caller.get(), &ProcessCaller::sigCommandFinished);
    connect(m_caller.get(), &ProcessCaller::sigCommandOutputJson, this,
            [&objects](int, const QJsonObject &json) { objects.append(json); });
    const int id = m_caller->cmd(commandLine, QJSValue());
    if (id <= 0)
        return {};
    // wait only notices signals emitted after it began. If the child ended earlier, it returns
    // false although the spy already holds the signal, hence the second test.
    if (!finished.wait(10000) && finished.isEmpty())
        return {};
    if (exitCode)
        *exitCode = finished.first().at(1).toInt();
    // The spy records on the work thread, but the lambda's calls are queued to this one. Those
    // still pending must run before the list is returned.
    QCoreApplication::processEvents();
    // The lambda refers to the local list, so it must not outlive this call. The spy is another
    // receiver and stays connected.
    disconnect(m_caller.get(), &ProcessCaller::sigCommandOutputJson, this, nullptr);
    return objects;
}

void ProcessCallerTest::splitsWithoutShell_data()
{
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("quoted blank") << QStringLiteral("\"a b\" c") << QStringList{QStringLiteral("a b"), QStringLiteral("c")};
    QTest::newRow("three quotes") << QStringLiteral("x\"\"\"y") << QStringList{QStringLiteral("x\"y")};
    // An empty pair of quotes yields no argument at all, not an empty one.
    QTest::newRow("empty quotes") << QStringLiteral("\"\"") << QStringList{};
    // Only the blanks split here, which gives three words; nothing is expanded, piped or
    // redirected.
    QTest::newRow("shell characters stay text")
        << QStringLiteral("$HOME;echo `id`|x >y") << QStringList{QStringLiteral("$HOME;echo"), QStringLiteral("`id`|x"), QStringLiteral(">y")};
}

void ProcessCallerTest::splitsWithoutShell()
{
    QFETCH(QString, arguments);
    QFETCH(QStringList, expected);
    const QList<QJsonObject> lines = runForJson(child(QStringLiteral("args ") + arguments));
    QCOMPARE(lines.size(), 1);
    QStringList got;
    for (const QJsonValue &v : lines.first().value(QStringLiteral("info")).toArray())
        got.append(v.toString());
    QCOMPARE(got, expected);
}

// A failed start returns 0 but still uses up an id and is reported as finished with -1. The three
// failures take 2, 3 and 4, so the next command gets 5.
void ProcessCallerTest::idsAndStartFailures()
{
    QSignalSpy finished(m_caller.get(), &ProcessCaller::sigCommandFinished);
    QCOMPARE(m_caller->cmd(child(QStringLiteral("print x")), QJSValue()), 1);
    QCOMPARE(m_caller->cmd(QStringLiteral("/nonexistent/tavimo-no-such-program"), QJSValue()), 0);
    // An empty line and one of blanks name no program: consumed ids, never started.
    QCOMPARE(m_caller->cmd(QString(), QJSValue()), 0);
    QCOMPARE(m_caller->cmd(QStringLiteral("   "), QJSValue()), 0);
    QCOMPARE(m_caller->cmd(child(QStringLiteral("print y")), QJSValue()), 5);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 5, 10000);
    // The commands run side by side and may finish in any order, so the codes are compared by id.
    QMap<int, int> codes;
    for (const QList<QVariant> &args : qAsConst(finished))
        codes.insert(args.at(0).toInt(), args.at(1).toInt());
    QCOMPARE(codes, (QMap<int, int>{{1, 0}, {2, -1}, {3, -1}, {4, -1}, {5, 0}}));
}

void ProcessCallerTest::callbackOnCallingThread()
{
    // The JSON text has no blank, so it stays one argument and the child prints two lines. A
    // callback gets the raw lines with their line breaks, whether they are JSON or not.
    const int id = m_caller->cmd(child(QStringLiteral("print ") + literal(QStringLiteral("{\"status\":200,\"info\":\"x\"}")) + QStringLiteral(" second")), recordingFunction());
    QVERIFY(id > 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->texts.size(), 2, 10000);
    QCOMPARE(m_recorder->texts, (QStringList{QStringLiteral("{\"status\":200,\"info\":\"x\"}\n"), QStringLiteral("second\n")}));
    for (QThread *thread : qAsConst(m_recorder->threads))
        QCOMPARE(thread, QThread::currentThread());

    // The last line, printed without a line break, still arrives when the child ends.
    m_recorder->texts.clear();
    QVERIFY(m_caller->cmd(child(QStringLiteral("tail last")), recordingFunction()) > 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->texts, QStringList{QStringLiteral("last")}, 10000);
}

void ProcessCallerTest::syncReturnsAfterEnd()
{
    QSignalSpy finished(m_caller.get(), &ProcessCaller::sigCommandFinished);
    // The third argument makes cmd return only after the child has ended. The callback calls are
    // queued to this thread and may still be pending then, so the texts are awaited below.
    const int id = m_caller->cmd(child(QStringLiteral("print a b")), recordingFunction(), true);
    QCOMPARE(id, 1);
    // Emitted on the work thread before cmd returned; the spy has it without waiting.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().at(0).toInt(), id);
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->texts, (QStringList{QStringLiteral("a\n"), QStringLiteral("b\n")}), 5000);
}

// The child prints four lines, but only the two objects are reported. The array [1,2] is valid
// JSON and is dropped all the same.
void ProcessCallerTest::jsonLinesWithoutCallback()
{
    const QList<QJsonObject> lines = runForJson(
        child(QStringLiteral("print ") + literal(QStringLiteral("{\"status\":200,\"info\":\"x\"} not-json [1,2] {\"status\":202}"))));
    QCOMPARE(lines, (QList<QJsonObject>{QJsonObject{{QStringLiteral("status"), 200}, {QStringLiteral("info"), QStringLiteral("x")}},
                                        QJsonObject{{QStringLiteral("status"), 202}}}));
}

void ProcessCallerTest::inputLineEndings_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QByteArray>("received");
    QTest::newRow("lone LF becomes CRLF") << QStringLiteral("go\n") << QByteArray("go\r\n");
    QTest::newRow("CRLF unchanged") << QStringLiteral("go\r\n") << QByteArray("go\r\n");
    QTest::newRow("no line break unchanged") << QStringLiteral("go") << QByteArray("go");
}

void ProcessCallerTest::inputLineEndings()
{
    QFETCH(QString, input);
    QFETCH(QByteArray, received);
    QList<QJsonObject> lines;
    QSignalSpy finished(m_caller.get(), &ProcessCaller::sigCommandFinished);
    connect(m_caller.get(), &ProcessCaller::sigCommandOutputJson, this,
            [&lines](int, const QJsonObject &json) { lines.append(json); });
    const int id = m_caller->cmd(child(QStringLiteral("echo")), QJSValue());
    QVERIFY(id > 0);
    // The child echoes each line as hex, so the line break can be checked byte by byte: go with
    // CRLF comes back as 676f0d0a.
    m_caller->sendData(id, input);
    m_caller->sendData(id, QStringLiteral("stop\n"));
    // The spy records on the work thread: the end may come before a wait would begin.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
    QTRY_VERIFY(!lines.isEmpty());
    // Input without a line break runs into the next send, so the child's first line is then gostop
    // with CRLF.
    QCOMPARE(QByteArray::fromHex(lines.first().value(QStringLiteral("info")).toString().toLatin1()),
             input.endsWith(QLatin1Char('\n')) ? received : received + "stop\r\n");
}

void ProcessCallerTest::closeEndsDeafChildAfterOneSecond()
{
    QSignalSpy finished(m_caller.get(), &ProcessCaller::sigCommandFinished);
    QSignalSpy output(m_caller.get(), &ProcessCaller::sigCommandOutputJson);
    const int id = m_caller->cmd(child(QStringLiteral("deaf")), QJSValue());
    QVERIFY(id > 0);
    // The child prints its pid only after it has set SIGINT to be ignored, so waiting for that
    // line ensures the interrupt finds it deaf.
    QTRY_COMPARE_WITH_TIMEOUT(output.size(), 1, 10000);
    const qint64 pid = output.first().at(1).toJsonObject().value(QStringLiteral("info")).toInt();
    QElapsedTimer timer;
    timer.start();
    // Returns once the work thread has ended the child: the interrupt is ignored, the kill is not.
    m_caller->closeProcess(id);
    // The runner gives the child a second to obey the interrupt before it kills it, so a shorter
    // time would mean that it was killed at once.
    QVERIFY(timer.elapsed() >= 1000);
    QCOMPARE(finished.size(), 1);
    QVERIFY(processGone(pid));
    // The id has gone: closing again only logs.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Tips: ProcessCaller CommandID %1 not found").arg(id)));
    m_caller->closeProcess(id);
}

void ProcessCallerTest::killSendsBreak()
{
    // The child names the signal that ended it: the break (SIGTERM here), not an interrupt
    // and not a forced kill.
    QSignalSpy finished(m_caller.get(), &ProcessCaller::sigCommandFinished);
    QSignalSpy output(m_caller.get(), &ProcessCaller::sigCommandOutputJson);
    const int id = m_caller->cmd(child(QStringLiteral("signal")), QJSValue());
    // The pid line shows that the child's signal handlers are in place; an earlier SIGTERM would
    // end it without a word.
    QTRY_COMPARE_WITH_TIMEOUT(output.size(), 1, 10000);
    m_caller->killProcess(id);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
    // The child's handler leaves with _exit(0), so a handled signal counts as a normal end.
    QCOMPARE(finished.first().at(1).toInt(), 0);
    QCOMPARE(output.size(), 2);
    QCOMPARE(output.last().at(1).toJsonObject().value(QStringLiteral("info")).toString(), QStringLiteral("SIGTERM"));
}

void ProcessCallerTest::crashReportedBeforeFinish()
{
    // With a callback: the record is a text, its code a JSON string.
    QSignalSpy finished(m_caller.get(), &ProcessCaller::sigCommandFinished);
    // Without further arguments the child prints one JSON line before it aborts, so the crash
    // record is the second text.
    QVERIFY(m_caller->cmd(child(QStringLiteral("crash")), recordingFunction()) > 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->texts.size(), 2, 10000);
    const QJsonObject record = QJsonDocument::fromJson(m_recorder->texts.at(1).toUtf8()).object();
    QCOMPARE(record.value(QStringLiteral("code")).toString(), QStringLiteral("2018"));
    QCOMPARE(record.value(QStringLiteral("message")).toString(), QStringLiteral("process crashed"));
    QCOMPARE(finished.size(), 1);

    // Without: the record comes as an object, before the command is reported finished.
    QStringList order;
    connect(m_caller.get(), &ProcessCaller::sigCommandOutputJson, this, [&order](int, const QJsonObject &json) {
        // Here the code must be a number: toInt would turn a string into 0 and the order would not
        // match.
        order.append(json.contains(QStringLiteral("code")) ? QString::number(json.value(QStringLiteral("code")).toInt())
                                                            : QStringLiteral("line"));
    });
    connect(m_caller.get(), &ProcessCaller::sigCommandFinished, this, [&order] { order.append(QStringLiteral("finished")); });
    QVERIFY(m_caller->cmd(child(QStringLiteral("crash")), QJSValue()) > 0);
    QTRY_COMPARE_WITH_TIMEOUT(order, (QStringList{QStringLiteral("line"), QStringLiteral("2018"), QStringLiteral("finished")}), 10000);
}

void ProcessCallerTest::unknownIdsOnlyLog()
{
    // ignoreMessage also makes the test fail if the message never comes, so each one is announced
    // before the call that logs it.
    QTest::ignoreMessage(QtDebugMsg, "ERROR: ProcessCaller CommandID 0 not found");
    m_caller->sendData(0, QStringLiteral("x\n"));
    QTest::ignoreMessage(QtDebugMsg, "Tips: ProcessCaller CommandID 7 not found, maybe already closed");
    m_caller->killProcess(7);
    QSignalSpy finished(m_caller.get(), &ProcessCaller::sigCommandFinished);
    // With no command running there is nothing to end, so no finish may be reported.
    m_caller->clearProcess();
    QCOMPARE(finished.size(), 0);
}

void ProcessCallerTest::logOfLongLines_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("inFull");
    // The two rows sit on either side of the limit; the size counts the line break.
    QTest::newRow("1023 bytes in full") << 1023 << true;
    QTest::newRow("1024 bytes named") << 1024 << false;
}

void ProcessCallerTest::logOfLongLines()
{
    QFETCH(int, size);
    QFETCH(bool, inFull);
    const QString logged = inFull ? QStringLiteral("\\{\"status\":200,\"info\":\"x+\"\\}") : QStringLiteral("\\(Large Data \\.\\.\\.\\)");
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^%1 \\[JsonData\\]: %2").arg(size).arg(logged)));
    const QList<QJsonObject> lines = runForJson(child(QStringLiteral("sized %1").arg(size)));
    QCOMPARE(lines.size(), 1);
    // The text around the filler takes 25 bytes, 22 before it and 3 after it with the line break,
    // so a line of 1023 bytes carries 998 x's.
    QCOMPARE(lines.first().value(QStringLiteral("info")).toString().size(), size - 25);
}

void ProcessCallerTest::destructionStopsRunningCommands()
{
    QSignalSpy output(m_caller.get(), &ProcessCaller::sigCommandOutputJson);
    QVERIFY(m_caller->cmd(child(QStringLiteral("wait")), QJSValue()) > 0);
    // The first child ends on an interrupt or when its input closes; this one ignores both, so the
    // destructor has to kill it.
    QVERIFY(m_caller->cmd(child(QStringLiteral("deaf")), QJSValue()) > 0);
    QTRY_COMPARE_WITH_TIMEOUT(output.size(), 2, 10000);
    QList<qint64> pids;
    for (const QList<QVariant> &args : qAsConst(output))
        pids.append(args.at(1).toJsonObject().value(QStringLiteral("info")).toInt());
    // The destructor must return only when both children are gone, as the check below does not
    // wait. cleanup then resets an empty pointer, which does nothing.
    m_caller.reset();
    for (const qint64 pid : qAsConst(pids))
        QVERIFY2(processGone(pid), qPrintable(QString::number(pid)));
}

QTEST_GUILESS_MAIN(ProcessCallerTest)
#include "tst_processcaller.moc"
