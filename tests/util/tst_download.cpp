#include "httpserver.h"
#include "testenv.h"
#include "util/utils.h"

#include <QDir>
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
        QTest::addColumn<QString>("path");     // on the server; "refused" for a closed port
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("success") << "/update.json" << "update.json" << true << "File downloading success";
        QTest::newRow("404") << "/missing.json" << "missing.json" << false << "Error downloading file:";
        QTest::newRow("unreachable host") << "refused" << "refused.json" << false << "Error downloading file:";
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
        const testenv::HeldPort refused;
        const QString url = path == "refused"
                                ? QStringLiteral("http://127.0.0.1:%1/x").arg(refused.port())
                                : server.url(path);
        Utils utils;
        QSignalSpy done(&utils, &Utils::downloadFileSignal);
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^" + QRegularExpression::escape(logLine)));
        QVERIFY(utils.downloadFile(url, target(file)));
        QVERIFY(done.wait(10000));
        QCOMPARE(done.count(), 1);
        QCOMPARE(done.at(0).at(0).toBool(), success);
        QCOMPARE(done.at(0).at(1).toString(), target(file));
        QCOMPARE(QFile::exists(target(file)), success);
        if (success)
            QCOMPARE(testenv::readFile(target(file)), QByteArray(R"({"version":"2.3.0"})"));
    }

    void overlappingDownloadsKeepTheirOwnFiles()
    {
        HttpServer server;
        server.route("/slow", "slow body", 400);
        server.route("/fast", "fast body");
        Utils utils;
        QSignalSpy done(&utils, &Utils::downloadFileSignal);
        utils.downloadFile(server.url("/slow"), target("slow.txt"));
        utils.downloadFile(server.url("/fast"), target("fast.txt"));
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 2, 10000);
        QCOMPARE(done.at(0).at(1).toString(), target("fast.txt"));
        QCOMPARE(done.at(1).at(1).toString(), target("slow.txt"));
        QCOMPARE(testenv::readFile(target("slow.txt")), QByteArray("slow body"));
        QCOMPARE(testenv::readFile(target("fast.txt")), QByteArray("fast body"));
    }
};

QTEST_GUILESS_MAIN(TestDownload)
#include "tst_download.moc"
