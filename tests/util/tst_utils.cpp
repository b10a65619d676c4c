/*
 * Runs the Utils helpers against the real file system, desktop services, sockets and settings
 * store. Tests build Utils objects of their own, but the organisation and application names set
 * before the first test decide which data folder and settings file they all work on. Scratch files
 * go straight into the home folder, and one test deletes the whole data folder, so everything
 * happens in whatever home the process was given.
 */
#include "testenv.h"
#include "util/utils.h"

#include <QDesktopServices>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpServer>
#include <QtTest>

// Receives the addresses the helpers ask the desktop to open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // Qt calls this by the name given to setUrlHandler, through the meta-object, so it has to stay
    // a slot that takes one QUrl.
    void open(const QUrl &url) { urls.append(url); }
};

class TestUtils : public QObject
{
    Q_OBJECT
private:
    // The path is built from the organisation and application names, so it is only right after
    // initTestCase.
    QString dataDir() const { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); }
    QString scratch(const QString &name) const { return QDir::homePath() + "/" + name; }

private slots:
    void initTestCase()
    {
        // Both names go into the data folder's path and into that of the default settings store.
        // settingsStore spells them out in its path, so a change here has to be made there too.
        QCoreApplication::setOrganizationName(QStringLiteral("Orvale"));
        QCoreApplication::setApplicationName(QStringLiteral("Tavimo"));
    }

    void scid_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        // 20002 is 4*4096 + 14*256 + 2*16 + 2, hence 4e22, padded with zeros to eight digits.
        QTest::newRow("largest drawn") << 20002 << "00004e22";
        QTest::newRow("smallest drawn") << 2 << "00000002";
        QTest::newRow("lower case") << 255 << "000000ff";
    }
    void scid()
    {
        QFETCH(int, value);
        QFETCH(QString, text);
        QCOMPARE(Utils().getScid(value), text);
    }

    void fileSuffix_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("double suffix") << "/x/a.tar.gz" << "gz";
        // Only the part after the last slash counts, so the dot in "x.d" must not yield
        // "d/readme".
        QTest::newRow("dot in folder only") << "/x.d/readme" << "";
        QTest::newRow("plain") << "clip.h264" << "h264";
    }
    void fileSuffix()
    {
        QFETCH(QString, path);
        QFETCH(QString, suffix);
        QCOMPARE(Utils().fileSuffix(path), suffix);
    }

    void smallConversions()
    {
        Utils utils;
        // Percent escapes stand for UTF-8 bytes: the six after the slash make two characters of
        // three bytes each.
        QCOMPARE(utils.pathDecode("C:/My%20Files/%E6%89%8B%E6%9C%BA"), QStringLiteral("C:/My Files/手机"));
        // The numbers are Qt::Key values and the result is the enumerator's name. A number that
        // matches no key, such as -5, gives an empty string.
        QCOMPARE(utils.key2String(0x41), QStringLiteral("Key_A"));
        QCOMPARE(utils.key2String(0x01000000), QStringLiteral("Key_Escape"));
        QCOMPARE(utils.key2String(-5), QString());
        QCOMPARE(utils.separator(), QString(QDir::separator()));
        QVERIFY(utils.getAppPath().endsWith(QDir::separator()));
        // applicationDirPath has no trailing separator while getAppPath ends in one; going through
        // QDir removes it before the comparison.
        QCOMPARE(QDir(utils.getAppPath()).absolutePath(), QCoreApplication::applicationDirPath());
    }

    void mailtoPrefix_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("opened");
        QTest::newRow("bare address") << "help@orvale.com" << "mailto:help@orvale.com";
        QTest::newRow("already prefixed") << "mailto:help@orvale.com" << "mailto:help@orvale.com";
        // The check for an existing prefix is case-sensitive, so this input counts as a bare
        // address.
        QTest::newRow("capital prefix gets a second one") << "MAILTO:help@orvale.com"
                                                         << "mailto:MAILTO:help@orvale.com";
    }
    void mailtoPrefix()
    {
        QFETCH(QString, input);
        QFETCH(QString, opened);
        UrlCatcher catcher;
        // While the handler is set, "mailto" addresses go to the catcher instead of a mail
        // program. It is called directly, so the list is already filled when mailto returns.
        QDesktopServices::setUrlHandler("mailto", &catcher, "open");
        QVERIFY(Utils().mailto(input));
        QDesktopServices::unsetUrlHandler("mailto");
        QCOMPARE(catcher.urls.size(), 1);
        QCOMPARE(catcher.urls.first().toString(), opened);
    }

    void openWebIsLenient()
    {
        UrlCatcher catcher;
        // The input below has no scheme. The catcher sees it only if openWeb completes it to an
        // "http" address.
        QDesktopServices::setUrlHandler("http", &catcher, "open");
        Utils().openWeb("www.orvale.com/guide");
        QDesktopServices::unsetUrlHandler("http");
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl("http://www.orvale.com/guide")});
    }

    void fileOperations()
    {
        Utils utils;
        // The steps build on each other: a is written and copied to b, b is renamed to c, and c is
        // removed. Only a is left at the end.
        const QString a = scratch("a.txt"), b = scratch("b.txt"), c = scratch("c.txt");
        QVERIFY(utils.write2File(a, QStringLiteral("first 手机")));
        QVERIFY(utils.write2File(a, QStringLiteral("second")));     // truncates
        QCOMPARE(utils.readAllDataFrom(a), QStringLiteral("second"));
        // QString treats null and empty as equal, so this accepts either for a file that can't be
        // read.
        QCOMPARE(utils.readAllDataFrom(scratch("missing")), QString());
        // Missing parent folders are not created; the write fails instead.
        QVERIFY(!utils.write2File(scratch("no/such/folder/x"), "x"));

        QVERIFY(utils.copyFile(a, b));
        QVERIFY(!utils.copyFile(a, b)); // target exists
        QVERIFY(utils.renameFile(c, b)); // new name first
        QVERIFY(!QFile::exists(b));
        QCOMPARE(utils.readAllDataFrom(c), QStringLiteral("second"));
        QVERIFY(!utils.renameFile(scratch("d.txt"), b)); // old name missing
        QVERIFY(!utils.renameFile(a, c));                // new name exists
        QVERIFY(utils.removeFile(c));
        QVERIFY(!utils.removeFile(c));
        QVERIFY(utils.fileExists(a));
        QVERIFY(!utils.fileExists(c));
        QVERIFY(!utils.fileExists(QDir::homePath())); // a folder is no file
    }

    void localPortProbe()
    {
        Utils utils;
        QTcpServer holder;
        // No port is given, so the system picks a free one. It has to be read before close, after
        // which serverPort returns 0.
        QVERIFY(holder.listen(QHostAddress::LocalHost));
        const int held = holder.serverPort();
        QVERIFY(!utils.isLocalPortFree(held));
        holder.close();
        QVERIFY(utils.isLocalPortFree(held));
        // Valid ports run from 1 to 65535. Cut to 16 bits, 65536 would turn into 0, so the range
        // has to be checked on the full int.
        QVERIFY(!utils.isLocalPortFree(0));
        QVERIFY(!utils.isLocalPortFree(65536));
    }

    void iniInTheDataFolder()
    {
        // Starting without the folder lets the test show that reading does not create it and that
        // writing does.
        QDir(dataDir()).removeRecursively();
        Utils utils;
        QCOMPARE(utils.readConfigIni("devices.ini", "phone", "name"), QString());
        QVERIFY(!QDir(dataDir()).exists());
        // The comma matters: unquoted in an INI file it separates list entries, and the value
        // would come back as a list whose toString is empty.
        utils.wirteConfigIni("devices.ini", "phone", "name", "Pixel, 7");
        QCOMPARE(QSettings(dataDir() + "/devices.ini", QSettings::IniFormat).value("phone/name").toString(),
                 QStringLiteral("Pixel, 7"));
        QCOMPARE(utils.readConfigIni("devices.ini", "phone", "name"), QStringLiteral("Pixel, 7"));
        QCOMPARE(utils.readConfigIni("devices.ini", "phone", "other"), QString());
    }

    void captureFolderIsFixedByTheFirstCall()
    {
        Utils utils;
        const QString first = utils.screenCaptureDir("capture");
        QCOMPARE(first, dataDir() + "/capture");
        QVERIFY(QDir(first).exists());
        // The second name is ignored: the first folder is returned again and "shots" is never
        // created.
        QCOMPARE(utils.screenCaptureDir("shots"), first);
        QVERIFY(!QDir(dataDir() + "/shots").exists());
    }

    void settingsStore()
    {
        Utils utils;
        // Defaults come back only for a missing key, so these three reads need a store that does
        // not hold "k" yet.
        QCOMPARE(utils.settingsReadString("k"), QString());
        QCOMPARE(utils.settingsReadInt("k", 7), 7);
        QCOMPARE(utils.settingsReadBool("k", true), true);

        utils.settingsWriteInt("k", 12);
        QCOMPARE(utils.settingsReadString("k"), QStringLiteral("12"));
        // The stored 12 is neither zero nor "false", so it reads as true.
        QCOMPARE(utils.settingsReadBool("k"), true);

        utils.settingsWriteString("k", "abc");
        QCOMPARE(utils.settingsReadInt("k", 5), 0); // a value is stored: no default

        // Leaving out the value stores false. Reading with a default of true tells that stored
        // false from a missing key.
        utils.settingsWriteBool("flag");
        QCOMPARE(utils.settingsReadBool("flag", true), false);

        // The native store on Linux: ~/.config/Orvale/Tavimo.conf, seen by another reader.
        const QString conf = QStandardPaths::writableLocation(QStandardPaths::ConfigLocation) + "/Orvale/Tavimo.conf";
        QCOMPARE(QSettings(conf, QSettings::IniFormat).value("k").toString(), QStringLiteral("abc"));
        // The temporary QSettings is destroyed at the end of this statement, which writes its
        // change out before Utils reads the key.
        QSettings(conf, QSettings::IniFormat).setValue("fromOutside", 3);
        QCOMPARE(utils.settingsReadInt("fromOutside"), 3);
    }
};

// The moc include below is needed because classes with Q_OBJECT are defined in this source file
// and not in a header.
QTEST_MAIN(TestUtils)
#include "tst_utils.moc"
