// The real program, run from a copy with its own installation Config.ini whose update
// address points at a local HTTP server serving a newer release: the log shows the download
// and the comparison, and the update dialog comes up on the display.
#include "httpserver.h"
#include "testenv.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// Drives the program purely from outside: its log file shows how far it has got, and the xwininfo
// tool shows which windows are up. Both are polled, since nothing signals this process when they
// change.
class TestUpdateProgram : public QObject
{
    Q_OBJECT
private:
    // Finds the log through this process's own organization and application names, so they have to
    // match the program's. The whole file is read again on each call, which lets the waiting
    // macros see new lines.
    static QString logText()
    {
        const QString dataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        return QString::fromUtf8(testenv::readFile(dataDir + "/Tavimo.log"));
    }

    // Sizes of the mapped top-level windows titled `title` on the display, as "WxH".
    static QStringList mappedWindows(const QString &title)
    {
        QProcess tree;
        tree.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
        // A tool that is missing or hangs gives an empty list, so a waiting caller simply tries
        // again until its own time runs out.
        if (!tree.waitForFinished(10000))
            return {};
        // Captures id, title, width and height. For example, `0x400007 "Tavimo": ("a" "b")
        // 576x300+112+90  +112+90` gives 0x400007, Tavimo, 576 and 300; the trailing position has
        // no "x" between numbers and cannot match as a size.
        const QRegularExpression line(QStringLiteral("^\\s*(0x[0-9a-f]+) \"([^\"]*)\".*\\s(\\d+)x(\\d+)[+-]"));
        QStringList sizes;
        for (const QString &text : QString::fromUtf8(tree.readAllStandardOutput()).split('\n')) {
            const QRegularExpressionMatch match = line.match(text);
            if (!match.hasMatch() || match.captured(2) != title)
                continue;
            QProcess info;
            info.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), match.captured(1)});
            // The tree also lists windows that exist but are not shown, so each candidate is
            // queried again by id for its map state.
            if (info.waitForFinished(10000) && info.readAllStandardOutput().contains("Map State: IsViewable"))
                sizes << match.captured(3) + 'x' + match.captured(4);
        }
        return sizes;
    }

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Orvale"));
        QCoreApplication::setApplicationName(QStringLiteral("Tavimo"));
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs under xvfb-run");
    }

    void offersANewerRelease()
    {
        HttpServer server;
        // Port 0 would mean the server is not listening, and the address written below would be
        // useless.
        QVERIFY(server.port() != 0);
        server.route("/tavimo/update.json",
                     "{\"version\":\"9.1.0\",\"url\":\"https://example.org/tavimo/download\","
                     "\"description\":\"notes\"}");

        // Declared before the process object and so destroyed after it: the program is stopped
        // before its folder is removed. The X's are replaced to make the name unique.
        QTemporaryDir installation(QDir::homePath() + "/installation.XXXXXX");
        QVERIFY(installation.isValid());
        const QString program = installation.filePath("tavimo");
        // QFile::copy keeps the permissions, so the copy can be executed.
        QVERIFY(QFile::copy(testenv::buildDir() + "/tavimo", program));
        QFile config(installation.filePath("Config.ini"));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("[default]\nversion=2.2.4\nupdateVersionUrl=" + server.url("/tavimo/update.json").toUtf8() + "\n");
        // Flushes the settings to disk before the program starts and reads them.
        config.close();

        QProcess tavimo;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A platform chosen for the test run, such as offscreen, would keep the program's windows
        // off the X display that xwininfo inspects.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8"));
        tavimo.setProcessEnvironment(env);
        tavimo.start(program, QStringList());
        QVERIFY2(tavimo.waitForStarted(10000), qPrintable(tavimo.errorString()));

        // Stops at the data folder, so the check does not depend on the file name that follows.
        const QString downloaded = "CheckUpdate, download update config: "
                                   + QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QTRY_VERIFY2_WITH_TIMEOUT(logText().contains(downloaded) && logText().contains(": Success"),
                                  qPrintable(logText()), 30000);
        QVERIFY(logText().contains("CheckUpdate, downloading: " + server.url("/tavimo/update.json")));
        // 9.1.0 comes from the JSON served above and 2.2.4 from the Config.ini written above, so
        // this line shows that both were read.
        QTRY_VERIFY2_WITH_TIMEOUT(logText().contains("Checking version: 9.1.0/2.2.4 find new version"),
                                  qPrintable(logText()), 15000);

        // The main window (800 x 480) and, a moment later, the update dialog (576 wide).
        QTRY_VERIFY_WITH_TIMEOUT(mappedWindows("Tavimo").filter(QRegularExpression("^576x")).size() == 1, 15000);
        // Both windows have the same title, so only their sizes tell them apart.
        QVERIFY(mappedWindows("Tavimo").contains("800x480"));
        QCOMPARE(tavimo.state(), QProcess::Running);

        // Asks the program to end and does not kill it; the test then requires it to exit within
        // 10 seconds.
        tavimo.terminate();
        QVERIFY(tavimo.waitForFinished(10000));
    }
};

QTEST_MAIN(TestUpdateProgram)
#include "tst_updateprogram.moc"
