/*
 * Checks the log file: the prefix of a line, when writing begins, whole lines from two threads, a
 * new log for each run, and a fatal message as the last line. The handler is installed in this
 * process by one test and stays for the next, and Qt Test runs the functions in the order they are
 * declared, so that order matters. What needs a fresh process or ends one runs in a helper
 * program, which writes to the same file.
 */
#include "app/loghandler.h"
#include "testenv.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QtTest>

class TestLogHandler : public QObject
{
    Q_OBJECT
private:
    QString dataDir() const { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); }
    QString logPath() const { return dataDir() + QStringLiteral("/Tavimo.log"); }
    QStringList logLines() const
    {
        return QString::fromUtf8(testenv::readFile(logPath())).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Starts the helper with one message per word and blocks until it ends, so the log can be read
    // right after. The status tells a crash from a normal exit, which the exit code alone does
    // not.
    int runChild(const QStringList &words, QProcess::ExitStatus *status = nullptr)
    {
        QProcess child;
        child.start(testenv::buildDir() + QStringLiteral("/tests/app/loghandler_child"), words);
        child.waitForFinished();
        if (status)
            *status = child.exitStatus();
        return child.exitCode();
    }

private slots:
    void initTestCase()
    {
        // The same names as in the helper, so both processes resolve the same data folder and
        // logPath() finds the helper's log.
        QCoreApplication::setOrganizationName(QStringLiteral("Orvale"));
        QCoreApplication::setApplicationName(QStringLiteral("Tavimo"));
    }

    void prefix_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("expected");
        QTest::newRow("debug") << int(QtDebugMsg) << "2024-03-02 09:05:03.007 Debug: ";
        QTest::newRow("info") << int(QtInfoMsg) << "2024-03-02 09:05:03.007 Info: ";
        QTest::newRow("warning") << int(QtWarningMsg) << "2024-03-02 09:05:03.007 Warning: ";
        QTest::newRow("critical") << int(QtCriticalMsg) << "2024-03-02 09:05:03.007 Critical: ";
        QTest::newRow("fatal") << int(QtFatalMsg) << "2024-03-02 09:05:03.007 Fatal: ";
        // 42 is no QtMsgType; such a message gets no prefix, not even the time.
        QTest::newRow("unknown type") << 42 << "";
    }
    void prefix()
    {
        QFETCH(int, type);
        QFETCH(QString, expected);
        const QDateTime when(QDate(2024, 3, 2), QTime(9, 5, 3, 7));
        QCOMPARE(logLinePrefix(static_cast<QtMsgType>(type), when), expected);
    }

    // In-process from here: the handler's file is fixed by the first message of the process.
    void dropsMessagesUntilTheFolderExists()
    {
        // The folder must be gone before the first message, or "dropped" would have a place to go.
        QDir(dataDir()).removeRecursively();
        installLogHandler();
        qDebug("dropped");
        QVERIFY(!QFile::exists(logPath()));
        QVERIFY(QDir().mkpath(dataDir()));
        qDebug("hello\nsecond line");
        // One message with a line break gives two lines, the second without a prefix. A third line
        // would mean that "dropped" had been kept and written later.
        QCOMPARE(logLines().size(), 2);
        QVERIFY(logLines().at(0).endsWith(QLatin1String(" Debug: hello")));
        QCOMPARE(logLines().at(1), QStringLiteral("second line"));
    }

    void linesFromTwoThreadsAreWhole()
    {
        const int perThread = 3000;
        const QString filler(200, QLatin1Char('x'));
        auto writer = [&](char name) {
            // Copies the name, the count and the filler into the thread, as the outer lambda's
            // parameter is gone once it returns.
            return QThread::create([=] {
                for (int i = 0; i < perThread; ++i)
                    qWarning("%c %d %s", name, i, qPrintable(filler));
            });
        };
        std::unique_ptr<QThread> a(writer('A')), b(writer('B'));
        a->start();
        b->start();
        // Both threads must have ended before the log is read and before the pointers delete them;
        // destroying a running QThread aborts the program.
        QVERIFY(a->wait(30000));
        QVERIFY(b->wait(30000));

        // Matches a complete line from the date to the last of the 200 x's, so a line broken or
        // mixed with another fails.
        const QRegularExpression shape(QStringLiteral(
            "^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} Warning: ([AB]) (\\d+) x{200}$"));
        // Holds the number expected next from each thread: after "A 0" the next A line must be "A
        // 1", however many B lines lie between.
        QHash<QString, int> next{{"A", 0}, {"B", 0}};
        int seen = 0;
        for (const QString &line : logLines()) {
            // The file still holds the lines of the test before, which are not warnings.
            if (!line.contains(QLatin1String(" Warning: ")))
                continue;
            const auto m = shape.match(line);
            QVERIFY2(m.hasMatch(), qPrintable(line.left(120)));
            QCOMPARE(m.captured(2).toInt(), next[m.captured(1)]++); // each thread's lines in order
            ++seen;
        }
        // 2 * 3000 = 6000 lines: none lost, none written twice.
        QCOMPARE(seen, 2 * perThread);
    }

    void eachRunStartsANewLog()
    {
        QCOMPARE(runChild({"first-run"}), 0);
        QCOMPARE(runChild({"second-run"}), 0);
        const QStringList lines = logLines();
        // A single line shows that the second run replaced the first run's log along with
        // everything this process had written.
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.at(0).endsWith(QLatin1String(" Info: second-run")));
    }

    void fatalIsTheLastLineAndEndsTheProcess()
    {
        QProcess::ExitStatus status = QProcess::NormalExit;
        runChild({"before", "fatal:boom", "after"}, &status);
        // qFatal() aborts the helper, which Qt reports as a crash.
        QCOMPARE(status, QProcess::CrashExit);
        const QStringList lines = logLines();
        // "before" and "boom" are there; "after" is not reached.
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.at(1).endsWith(QLatin1String(" Fatal: boom")));
    }
};

QTEST_GUILESS_MAIN(TestLogHandler)
#include "tst_loghandler.moc"
