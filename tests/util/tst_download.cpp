/*
 * Downloads from a local HTTP server through Utils and checks the two signals that report the
 * result, together with the file left on disk. downloadFile() only starts the work; the outcome
 * arrives later through downloadFileSignal, with downloadFailed adding the reason. The spies are
 * therefore created before a download starts, and the event loop has to run before anything is
 * checked. Each test has its own server and Utils object, while the target files share the home
 * folder.
 */
#include "httpserver.h"
#include "testenv.h"
#include "util/utils.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

class TestDownload : public QObject
{
    Q_OBJECT
private:
    QString target(const QString &name) const { return QDir::homePath() + "/" + name; }

private slots:
    void outcomes_data()
    {
        // "refused" is not a path but a marker that the test swaps for an address with a closed
        // port.
        QTest::addColumn<QString>("path");     // on the server; "refused" for a closed port
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("success") << "/update.json" << "update.json" << true << "File downloading success";
        QTest::newRow("redirect followed") << "/moved.json" << "moved.json" << true << "File downloading success";
        QTest::newRow("404") << "/missing.json" << "missing.json" << false << "Error downloading file:";
        QTest::newRow("unreachable host") << "refused" << "refused.json" << false << "Error downloading file:";
        // The address is good here; the failure comes from opening the target, hence the different
        // log line.
        QTest::newRow("missing target folder") << "/update.json" << "no/such/dir/u.json" << false
                                               << "Open File fail: ";
    }
    void outcomes()
    {
        QFETCH(QString, path);
        QFETCH(QString, file);
        QFETCH(bool, success);
        QFETCH(QString, logLine);

        HttpServer server;
        server.route("/update.json", R"({"version":"2.3.0"})");
        // Holding the port for the whole test keeps another process from starting to listen on it.
        const testenv::HeldPort refused;
        server.redirect("/moved.json", server.url("/update.json"));
        const QString url = path == "refused"
                                ? QStringLiteral("http://127.0.0.1:%1/x").arg(refused.port())
                                : server.url(path);
        Utils utils;
        QSignalSpy done(&utils, &Utils::downloadFileSignal);
        // Has to be registered before the download starts. It also acts as a check: the test fails
        // if no debug message beginning with this text appears. Escaping keeps characters in the
        // text from acting as regular expression syntax.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^" + QRegularExpression::escape(logLine)));
        // True is expected in the failing rows as well, because it does not tell the outcome.
        QVERIFY(utils.downloadFile(url, target(file)));
        // wait() counts only signals that arrive while it runs, so the result has to come after
        // downloadFile() has returned, even when the target cannot be opened.
        QVERIFY(done.wait(10000));
        QCOMPARE(done.count(), 1);
        QCOMPARE(done.at(0).at(0).toBool(), success);
        QCOMPARE(done.at(0).at(1).toString(), target(file));
        // A failed download must leave no file behind, not even an empty or partial one.
        QCOMPARE(QFile::exists(target(file)), success);
        if (success)
            QCOMPARE(testenv::readFile(target(file)), QByteArray(R"({"version":"2.3.0"})"));
    }

    // The reason comes before the failure; a full disk (/dev/full) is a failure too.
    void failuresSayWhy_data()
    {
        QTest::addColumn<QString>("path"); // on the server; "refused" for a closed port
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("reason");
        // /dev/full opens normally but refuses writes. A body of 19 bytes can stay in QFile's
        // buffer, so the error may appear only when the data is flushed.
        QTest::newRow("full disk") << "/update.json" << "/dev/full" << "No space left on device";
        QTest::newRow("refused") << "refused" << "refused.json" << "Connection refused";
        QTest::newRow("404") << "/missing.json" << "missing.json" << "Not Found";
    }
    void failuresSayWhy()
    {
        QFETCH(QString, path);
        QFETCH(QString, file);
        QFETCH(QString, reason);
        HttpServer server;
        server.route("/update.json", R"({"version":"2.3.0"})");
        const QString url = path == "refused"
                                ? QStringLiteral("http://127.0.0.1:%1/x").arg(testenv::freeTcpPort())
                                : server.url(path);
        // An absolute path such as /dev/full is used as it is; other names are placed in the home
        // folder.
        const QString where = file.startsWith('/') ? file : target(file);
        Utils utils;
        QSignalSpy failed(&utils, &Utils::downloadFailed);
        QSignalSpy done(&utils, &Utils::downloadFileSignal);
        utils.downloadFile(url, where);
        QVERIFY(done.wait(10000));
        QCOMPARE(done.at(0).at(0).toBool(), false);
        // There is no further wait, so the reason has to be in by the time the result has been
        // handled.
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), where);
        QVERIFY2(failed.at(0).at(1).toString().contains(reason), qPrintable(failed.at(0).at(1).toString()));
    }

    // A server that accepts and never answers: the download ends at its time limit.
    void silentServerEndsAtTheLimit()
    {
        HttpServer server;
        // The last argument delays the answer far beyond the time limit, so only the limit can end
        // the download.
        server.route("/update.json", "late", 60000);
        Utils utils;
        QSignalSpy failed(&utils, &Utils::downloadFailed);
        QSignalSpy done(&utils, &Utils::downloadFileSignal);
        QElapsedTimer clock;
        clock.start();
        utils.downloadFile(server.url("/update.json"), target("silent.json"));
        // Waits 20 seconds longer than the limit, so a late end is still seen. With the limit of
        // 15 s named in the reason, the lower bound below is 15000 * 9 / 10 = 13500 ms, under the
        // 14250 ms that a timer 5 % early would give.
        QVERIFY(done.wait(Utils::downloadTimeLimitMs + 20000));
        // Qt's coarse timers may fire up to 5 % early.
        QVERIFY2(clock.elapsed() >= Utils::downloadTimeLimitMs * 9 / 10, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(done.at(0).at(0).toBool(), false);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(1).toString(), QStringLiteral("no answer within 15 s"));
        QVERIFY(!QFile::exists(target("silent.json")));
    }

    void overlappingDownloadsKeepTheirOwnFiles()
    {
        HttpServer server;
        // The delay makes the download started first finish last.
        server.route("/slow", "slow body", 400);
        server.route("/fast", "fast body");
        Utils utils;
        QSignalSpy done(&utils, &Utils::downloadFileSignal);
        utils.downloadFile(server.url("/slow"), target("slow.txt"));
        utils.downloadFile(server.url("/fast"), target("fast.txt"));
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 2, 10000);
        // Results arrive in the reverse of the starting order, so a target path kept once per
        // Utils object, and not per download, would show up here as a wrong name or wrong content.
        QCOMPARE(done.at(0).at(1).toString(), target("fast.txt"));
        QCOMPARE(done.at(1).at(1).toString(), target("slow.txt"));
        QCOMPARE(testenv::readFile(target("slow.txt")), QByteArray("slow body"));
        QCOMPARE(testenv::readFile(target("fast.txt")), QByteArray("fast body"));
    }
};

QTEST_GUILESS_MAIN(TestDownload)
#include "tst_download.moc"
