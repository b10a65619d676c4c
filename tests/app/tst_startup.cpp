// Starts the real program under the virtual display and looks at what a user can see of
// it: its exit codes, its log and its per-user files.
#include "testenv.h"

#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

class TestStartup : public QObject
{
    Q_OBJECT
private:
    QString dataDir() const { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); }
    QString logText() const { return QString::fromUtf8(testenv::readFile(dataDir() + "/Tavimo.log")); }

    void startProgram(QProcess &process, const QString &locale)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), locale);
        env.insert(QStringLiteral("LANG"), locale);
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        process.setProcessEnvironment(env);
        process.start(testenv::buildDir() + QStringLiteral("/tavimo"), QStringList());
    }

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Orvale"));
        QCoreApplication::setApplicationName(QStringLiteral("Tavimo"));
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs under xvfb-run");
    }

    void startsOnceAndChoosesLanguage_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("English system") << "en_US.UTF-8" << "" << "English";
        QTest::newRow("German system") << "de_DE.UTF-8" << "" << "ChineseSimp";
        QTest::newRow("stored wins over English system") << "en_US.UTF-8" << "ChineseSimp" << "ChineseSimp";
        QTest::newRow("stored name without catalogue") << "de_DE.UTF-8" << "Korean" << "Korean";
    }
    void startsOnceAndChoosesLanguage()
    {
        QFETCH(QString, locale);
        QFETCH(QString, stored);
        QFETCH(QString, expected);

        QDir(dataDir()).removeRecursively();
        {
            QSettings preset(dataDir() + "/Config.ini", QSettings::IniFormat);
            preset.setValue("default/inited", "Old");
            if (!stored.isEmpty())
                preset.setValue("default/language", stored);
        }

        QProcess first;
        startProgram(first, locale);
        QTRY_VERIFY_WITH_TIMEOUT(logText().contains("Loading Language: "), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(logText().contains("loadLanguage:"), 10000);
        QVERIFY2(first.state() == QProcess::Running, first.readAllStandardError().constData());

        const QStringList lines = logText().split('\n', Qt::SkipEmptyParts);
        QVERIFY2(lines.first().endsWith(" Debug: Loading Language: " + expected), qPrintable(lines.first()));

        // The choice is stored just after the log line, so wait for the file to show it.
        const auto storedValue = [this](const char *key) {
            return QSettings(dataDir() + "/Config.ini", QSettings::IniFormat).value(key).toString();
        };
        QCOMPARE(storedValue("default/inited"), QStringLiteral("Done"));
        QTRY_COMPARE_WITH_TIMEOUT(storedValue("default/language"), expected, 10000);

        // A second copy leaves at once and silently.
        const QString logBefore = logText();
        QProcess second;
        startProgram(second, locale);
        QVERIFY(second.waitForFinished(15000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        // The first copy may still be logging, but a second copy that got as far as its
        // log handler would have emptied the file and written its own language line.
        QVERIFY2(logText().startsWith(logBefore), qPrintable(logText()));
        QCOMPARE(logText().count(QStringLiteral("Loading Language: ")), 1);

        // The main document loaded without complaint.
        QVERIFY2(!logText().contains(" Warning: ") && !logText().contains(" Critical: "), qPrintable(logText()));
        QCOMPARE(first.state(), QProcess::Running);

        first.terminate();
        QVERIFY(first.waitForFinished(10000));
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
