/*
 * Checks how ConfigAgent reads and writes Config.ini in the user's data folder, and how it reads
 * the program's own file. Each test starts without the data folder, because init() deletes it; a
 * test that needs a file writes raw text with writeUserFile() or lets setConfig() create it.
 * Several results are read back through a plain QSettings as well, so a mistake made alike in
 * writing and reading would still show.
 */
#include "config/configagent.h"
#include "testenv.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

class TestConfigAgent : public QObject
{
    Q_OBJECT
private:
    QString userFile() const
    {
        return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/Config.ini";
    }
    // The QFile closes when the helper returns, so the text is complete on disk before an agent
    // reads it.
    void writeUserFile(const QByteArray &text)
    {
        QDir().mkpath(QFileInfo(userFile()).path());
        QFile file(userFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Orvale"));
        QCoreApplication::setApplicationName(QStringLiteral("Tavimo"));
    }
    // Deletes the whole folder before each test. The names set in initTestCase(), which runs
    // earlier, keep this to the application's own folder.
    void init() { QDir(QFileInfo(userFile()).path()).removeRecursively(); }

    void missingFileGivesDefaults()
    {
        ConfigAgent agent;
        QCOMPARE(agent.getConfig("language"), QString());
        QCOMPARE(agent.getConfig("language", "ChineseSimp"), QStringLiteral("ChineseSimp"));
        QCOMPARE(agent.getFreeMaxDisk("/"), QString());
    }

    void setCreatesFolderAndFileInDefaultSection()
    {
        // The temporary agent is gone at the end of the statement, so the checks below see what
        // reached the file.
        ConfigAgent().setConfig("language", "English");
        // Read back with an independent reader: the key really sits in [default].
        QSettings raw(userFile(), QSettings::IniFormat);
        QCOMPARE(raw.childGroups(), QStringList{"default"});
        QCOMPARE(raw.value("default/language").toString(), QStringLiteral("English"));

        ConfigAgent agent;
        QCOMPARE(agent.getConfig("language", "", "default"), QStringLiteral("English"));
        QCOMPARE(agent.getConfig("language"), QStringLiteral("English"));
    }

    void otherSectionsAreSeparate()
    {
        ConfigAgent agent;
        agent.setConfig("k", "v", "custom");
        QCOMPARE(agent.getConfig("k"), QString());
        QCOMPARE(agent.getConfig("k", "", "custom"), QStringLiteral("v"));
        QCOMPARE(QSettings(userFile(), QSettings::IniFormat).value("custom/k").toString(), QStringLiteral("v"));
    }

    void commas()
    {
        // An unquoted comma in an INI file separates list entries, so the space after it is lost:
        // "a, b" comes back as "a,b". A value stored through setConfig() keeps its spaces.
        writeUserFile("[default]\nk=a, b\n");
        ConfigAgent agent;
        QCOMPARE(agent.getConfig("k"), QStringLiteral("a,b"));
        agent.setConfig("stored", "x, y,z");
        QCOMPARE(agent.getConfig("stored"), QStringLiteral("x, y,z"));
    }

    void utf8File()
    {
        writeUserFile(QString("[default]\nname=Téléphone 电话\n").toUtf8());
        QCOMPARE(ConfigAgent().getConfig("name"), QStringLiteral("Téléphone 电话"));
    }

    void programFolderFile()
    {
        // The tests have no installation Config.ini beside them: defaults.
        ConfigAgent agent;
        QCOMPARE(agent.getUpdateUrl(), QString());
        QCOMPARE(agent.getAppVersion("x"), QStringLiteral("x"));
        // The program's own file, as shipped beside the built program.
        const QString shipped = testenv::buildDir() + "/Config.ini";
        QCOMPARE(agent.getConfigFrom(shipped, "version"), QStringLiteral("2.2.4"));
        // The empty value comes back although the fallback "unset" is passed.
        QCOMPARE(agent.getConfigFrom(shipped, "updateVersionUrl", "unset"), QString());
    }

    void mkFullPath()
    {
        ConfigAgent agent;
        const QString base = QDir::homePath() + "/made";
        QVERIFY(agent.mkFullPath(base + "/a/b/c"));
        QVERIFY(QDir(base + "/a/b/c").exists());
        // A folder that already exists counts as success.
        QVERIFY(agent.mkFullPath(base + "/a"));
        // A plain file stands where a folder would be needed, so the path below it cannot be made.
        QFile blocker(base + "/file");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(!agent.mkFullPath(base + "/file/sub"));
    }
};

QTEST_GUILESS_MAIN(TestConfigAgent)
#include "tst_configagent.moc"
