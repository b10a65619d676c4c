/*
 * Runs CheckUpdate against small files in the home folder and checks what its signal carries,
 * which thread it comes from and when it stays silent. Each test makes its own object, starts it
 * with a path and the current version, then waits for the signal or for the thread to finish. The
 * application identity set at the start is shared by the whole process and decides the data
 * folder, so a test that changes it has to put it back.
 */
#include "update/checkupdate.h"

#include <QDir>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

class TestCheckUpdate : public QObject
{
    Q_OBJECT
private:
    static QString scratch(const QString &name) { return QDir::homePath() + "/" + name; }
    static void writeFile(const QString &path, const QByteArray &data)
    {
        QFile file(path);
        // A failed QVERIFY here records the failure but returns only from this helper; the calling
        // test carries on.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(data);
    }

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Orvale"));
        QCoreApplication::setApplicationName(QStringLiteral("Tavimo"));
    }

    void readsTheFileOnItsOwnThread_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("lang"); // empty: left to the default
        QTest::addColumn<QString>("expectedLang");
        // QString() is null, which later selects the call without a language argument, so this row
        // checks the default.
        QTest::newRow("default language") << QByteArray("{\"version\":\"2.3.0\",\"url\":\"https://example.org/\"}")
                                          << QString() << "English";
        // The six escaped bytes form two UTF-8 characters of three bytes each. Reading them as
        // Latin-1 would give six characters and fail the comparison.
        QTest::newRow("given language, UTF-8 text")
            << QByteArray("{\"description\":\"\xe6\x96\xb0\xe7\x89\x88\"}") << "ChineseSimp" << "ChineseSimp";
        // An empty file still has to produce one signal with empty text, unlike a missing file,
        // which produces none.
        QTest::newRow("empty file") << QByteArray() << QString() << "English";
    }
    void readsTheFileOnItsOwnThread()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, lang);
        QFETCH(QString, expectedLang);
        const QString path = scratch("update.json");
        writeFile(path, content);

        CheckUpdate check;
        QThread *emittedOn = nullptr;
        // A direct connection runs the lambda in the emitting thread. The default type would queue
        // it to the thread that owns `check`, and the test would always record the main thread. It
        // is connected before the spy, so the thread is noted before the spy's count rises.
        connect(&check, &CheckUpdate::newVerionData, &check,
                [&emittedOn] { emittedOn = QThread::currentThread(); }, Qt::DirectConnection);
        QSignalSpy data(&check, &CheckUpdate::newVerionData);
        if (lang.isNull())
            check.startCheck(path, "2.2.4");
        else
            check.startCheck(path, "2.2.4", lang);
        QTRY_COMPARE_WITH_TIMEOUT(data.count(), 1, 5000);
        QCOMPARE(data.at(0).at(0).toString(), QString::fromUtf8(content));
        QCOMPARE(data.at(0).at(1).toString(), expectedLang);
        QVERIFY(emittedOn != nullptr);
        QVERIFY(emittedOn != QThread::currentThread());
    }

    void missingFileGivesNoSignal()
    {
        CheckUpdate check;
        QSignalSpy data(&check, &CheckUpdate::newVerionData);
        // The end of the thread is the point after which no signal can still be on its way from
        // it, so a count of zero is final and not just early.
        QSignalSpy finished(&check, &QThread::finished);
        check.startCheck(scratch("no-such-file.json"), "2.2.4");
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 5000);
        // Delivers anything still queued to this thread before the count is taken.
        QCoreApplication::processEvents();
        QCOMPARE(data.count(), 0);
    }

    void appDataFileIsInTheDataFolder()
    {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        const CheckUpdate check;
        const QString expected = QDir::toNativeSeparators(folder) + QDir::separator() + "tavimo.checkUpdate.json";
        QCOMPARE(check.appDataFile("tavimo.checkUpdate.json"), expected);
        // The folder is looked up once: a later change of identity does not move the file.
        QCoreApplication::setApplicationName(QStringLiteral("Other"));
        QCOMPARE(check.appDataFile("tavimo.checkUpdate.json"), expected);
        QCoreApplication::setApplicationName(QStringLiteral("Tavimo"));
    }
};

QTEST_GUILESS_MAIN(TestCheckUpdate)
#include "tst_checkupdate.moc"
