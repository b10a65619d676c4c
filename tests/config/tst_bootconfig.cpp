/*
 * Checks the stored boot settings in both directions: JSON text to userdata.ini and back, then
 * JSON to a parsed UserBootConfig alone. Qt Test runs the private slots in the order they are
 * declared, and the tests that use the file depend on that order. The first two need the file to
 * be absent, the save creates it, and the next test changes values in the saved file. The last
 * test stays in memory and touches no file. A test that writes the file must therefore not be
 * moved ahead of the first two.
 */
#include "config/config.h"
#include "config/userbootconfig.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

namespace {
// Compared character for character, so the key order and the compact form matter too. The keys
// stand in alphabetical order, as QJsonObject writes them; a new setting has to be inserted at its
// sorted place.
const char defaultJson[] =
    R"({"autoOffScreen":false,"autoUpdateDevice":true,"bitRate":64000000,"framelessWindow":false,)"
    R"("keepAlive":false,"lockOrientationIndex":0,"maxFps":60,"maxSizeIndex":5,"recordBackground":false,)"
    R"("recordFormatIndex":0,"recordPath":"","recordScreen":false,"reverseConnect":true,"showFPS":false,)"
    R"("simpleMode":false,"windowOnTop":false})";
}

class TestBootConfig : public QObject
{
    Q_OBJECT
private:
    // The folder depends on the organization and application names, so the path is right only once
    // initTestCase() has set them.
    QString iniPath() const
    {
        return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/config/userdata.ini";
    }
    // A file that cannot be opened and an empty file both give an empty array.
    QByteArray iniText() const
    {
        QFile file(iniPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    Config &config() { return Config::instance(); }

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Orvale"));
        QCoreApplication::setApplicationName(QStringLiteral("Tavimo"));
    }

    void noFileGivesTheDefaultText()
    {
        // A file left by an earlier run would change the values read below, so the test stops here
        // instead of failing on a confusing comparison.
        QVERIFY(!QFile::exists(iniPath()));
        QCOMPARE(config().getUserBootConfigQml(), QString::fromLatin1(defaultJson));
        // Reading the defaults must not create the file as a side effect.
        QVERIFY(!QFile::exists(iniPath()));
    }

    void invalidInputWritesNothing_data()
    {
        // The column `logged` says whether a debug message is expected: the array is valid JSON of
        // the wrong kind and is reported, while the first two texts are no complete JSON document.
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("logged");
        QTest::newRow("lone brace") << "{" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("array") << "[1,2]" << true;
    }
    void invalidInputWritesNothing()
    {
        QFETCH(QString, input);
        QFETCH(bool, logged);
        // Must come before the call. An announced message that does not arrive fails the test, so
        // this also proves that the report is made.
        if (logged)
            QTest::ignoreMessage(QtDebugMsg, "ERROR: json document error(not object)");
        config().setUserBootConfigQml(input);
        QVERIFY(!QFile::exists(iniPath()));
    }

    // The input names six of the sixteen settings, plus showToolbar and a key nobody knows.
    // Settings missing from the input are saved as false, zero or empty text, not as their
    // defaults: reverseConnect is true in defaultJson but ends up false in the file.
    void saveWritesEveryKeyUnderItsIniName()
    {
        config().setUserBootConfigQml(
            R"({"bitRate":8000000,"maxSizeIndex":2,"maxFps":30,"lockOrientationIndex":3,)"
            R"("recordBackground":true,"showToolbar":false,"recordPath":"/tmp/rec dir","unknown":1})");

        // Read the file with an independent reader: the exact INI key names and section.
        QSettings raw(iniPath(), QSettings::IniFormat);
        QCOMPARE(raw.childGroups(), QStringList{"common"});
        raw.beginGroup("common");
        // Sixteen settings and showToolbar make seventeen names. Some differ from their JSON keys
        // in more than the first letter: lockOrientationIndex is stored as LockDirectionIndex, and
        // recordBackground as RecordBackGround.
        const QStringList expectedKeys{"AutoOffScreen", "AutoUpdateDevice", "BitRate", "FramelessWindow",
                                       "KeepAlive", "LockDirectionIndex", "MaxFps", "MaxSizeIndex",
                                       "RecordBackGround", "RecordFormatIndex", "RecordPath", "RecordScreen",
                                       "ReverseConnect", "ShowFPS", "SimpleMode", "WindowOnTop", "showToolbar"};
        // Both lists are sorted, so the comparison does not depend on the order in which QSettings
        // returns the keys.
        QStringList keys = raw.childKeys();
        keys.sort();
        QStringList sortedExpected = expectedKeys;
        sortedExpected.sort();
        QCOMPARE(keys, sortedExpected);
        QCOMPARE(raw.value("BitRate").toString(), QStringLiteral("8000000"));
        QCOMPARE(raw.value("MaxSizeIndex").toString(), QStringLiteral("2"));
        QCOMPARE(raw.value("MaxFps").toString(), QStringLiteral("30"));
        QCOMPARE(raw.value("LockDirectionIndex").toString(), QStringLiteral("3"));
        QCOMPARE(raw.value("RecordBackGround").toString(), QStringLiteral("true"));
        QCOMPARE(raw.value("ReverseConnect").toString(), QStringLiteral("false"));
        QCOMPARE(raw.value("AutoUpdateDevice").toString(), QStringLiteral("false"));
        // The input said false, yet the file holds true: this key does not follow the JSON.
        QCOMPARE(raw.value("showToolbar").toString(), QStringLiteral("true"));
        QCOMPARE(raw.value("RecordPath").toString(), QStringLiteral("/tmp/rec dir"));
        QVERIFY(iniText().contains("BitRate=8000000\n"));

        const QJsonObject back = QJsonDocument::fromJson(config().getUserBootConfigQml().toUtf8()).object();
        QCOMPARE(back.value("bitRate").toInt(), 8000000);
        QCOMPARE(back.value("maxSizeIndex").toInt(), 2);
        QCOMPARE(back.value("maxFps").toInt(), 30);
        QCOMPARE(back.value("lockOrientationIndex").toInt(), 3);
        QCOMPARE(back.value("recordBackground").toBool(), true);
        QCOMPARE(back.value("reverseConnect").toBool(), false);
        QCOMPARE(back.value("autoUpdateDevice").toBool(), false);
        QVERIFY(!back.contains("showToolbar"));
        // The seventeen stored keys less showToolbar, which is left out of the JSON.
        QCOMPARE(back.size(), 16);
    }

    void storedValuesAreReadUnchanged()
    {
        {
            // The inner block destroys the QSettings before the next read, which puts the values
            // on disk.
            QSettings raw(iniPath(), QSettings::IniFormat);
            raw.setValue("common/MaxFps", 120);
            raw.setValue("common/BitRate", 100000000);
            raw.setValue("common/MaxSizeIndex", "junk");
            raw.setValue("common/KeepAlive", "yes");
        }
        const QJsonObject back = QJsonDocument::fromJson(config().getUserBootConfigQml().toUtf8()).object();
        QCOMPARE(back.value("maxFps").toInt(), 120);
        QCOMPARE(back.value("bitRate").toInt(), 100000000);
        // Text that is no number reads as 0, not as the default 5.
        QCOMPARE(back.value("maxSizeIndex").toInt(), 0);
        QCOMPARE(back.value("keepAlive").toBool(), true);
    }

    void jsonValuesOfTheWrongTypeFallBack_data()
    {
        // A value of the wrong type becomes zero, false or empty text, not the default. A fraction
        // is not rounded (29.97 gives 0), and 3000000000 exceeds the int32 limit of 2147483647. A
        // negative index is a proper integer and passes through unchecked.
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("bit rate as text") << R"({"bitRate":"8000000"})" << "bitRate" << QVariant(0);
        QTest::newRow("fraction") << R"({"maxFps":29.97})" << "maxFps" << QVariant(0);
        QTest::newRow("beyond int32") << R"({"bitRate":3000000000})" << "bitRate" << QVariant(0);
        QTest::newRow("negative index") << R"({"maxSizeIndex":-2})" << "maxSizeIndex" << QVariant(-2);
        QTest::newRow("flag as number") << R"({"keepAlive":1})" << "keepAlive" << QVariant(false);
        QTest::newRow("path as number") << R"({"recordPath":5})" << "recordPath" << QVariant(QString());
        QTest::newRow("unicode path") << R"({"recordPath":"D:\\录像"})" << "recordPath" << QVariant(QStringLiteral("D:\\录像"));
    }
    void jsonValuesOfTheWrongTypeFallBack()
    {
        QFETCH(QString, json);
        QFETCH(QString, key);
        QFETCH(QVariant, expected);
        UserBootConfig parsed;
        // Starts as true so that the check below proves fromJson() cleared it.
        bool notObject = true;
        QVERIFY(UserBootConfig::fromJson(json, &parsed, &notObject));
        QVERIFY(!notObject);
        QCOMPARE(QJsonDocument::fromJson(parsed.toJson().toUtf8()).object().value(key).toVariant(), expected);
    }
};

QTEST_GUILESS_MAIN(TestBootConfig)
#include "tst_bootconfig.moc"
