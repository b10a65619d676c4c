// The broadcaster's password in the system keyring (a private gnome-keyring on a private
// D-Bus session), and without one: kept for the session only. Either way it is in no file
// under the program's folders and not in its log.
#include "app/loghandler.h"
#include "obs/obslink.h"
#include "obs/obspassword.h"

#include "testenv.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDirIterator>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

namespace {
const QString Password = QStringLiteral("kEy-ring-pässword-4711");

// Files under the home folder (which holds the test's XDG folders) that contain `secret`.
QStringList filesHolding(const QString &secret)
{
    QStringList found;
    QDirIterator it(QDir::homePath(), QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (testenv::readFile(path).contains(secret.toUtf8()))
            found << path;
    }
    return found;
}

// Waits until the link has heard from the keyring (its first read at start).
bool keyringAnswered(ObsLink &link)
{
    QSignalSpy changed(&link, &ObsLink::passwordChanged);
    return changed.wait(30000);
}

QString logText()
{
    return QString::fromUtf8(testenv::readFile(
            QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/Tavimo.log")));
}
} // namespace

class TestObsPassword : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void withKeyring();
    void withoutKeyring();

private:
    // Writes a log line of the link (a failed connection test) and checks the log.
    void checkLog(ObsLink &link);
};

void TestObsPassword::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Orvale"));
    QCoreApplication::setApplicationName(QStringLiteral("Tavimo"));
    // The program's start makes this folder before its first log line.
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    installLogHandler();
}

void TestObsPassword::checkLog(ObsLink &link)
{
    QSignalSpy tested(&link, &ObsLink::connectionTested);
    link.testConnection(QStringLiteral("127.0.0.1"), testenv::freeTcpPort(), Password);
    QVERIFY(tested.wait(30000));
    QVERIFY(logText().contains(QStringLiteral("OBS connection test")));
    QVERIFY(!logText().contains(Password));
}

void TestObsPassword::withKeyring()
{
    if (qEnvironmentVariable("TAVIMO_TEST_KEYRING") != QLatin1String("1"))
        QSKIP("runs on a private D-Bus session (tst_obspassword_keyring)");
    QProcess keyring;
    keyring.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    keyring.start(QStringLiteral("gnome-keyring-daemon"),
                  {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    QVERIFY(keyring.waitForStarted());
    keyring.write("unlock-the-test-keyring");
    keyring.closeWriteChannel();
    QTRY_VERIFY_WITH_TIMEOUT(QDBusConnection::sessionBus().interface()->isServiceRegistered(
                                     QStringLiteral("org.freedesktop.secrets")), 30000);

    {
        ObsLink link;
        QVERIFY(keyringAnswered(link));
        QVERIFY(!link.keyringMissing());
        QVERIFY(!link.hasPassword());
        QSignalSpy stored(&link, &ObsLink::passwordChanged);
        link.saveServer(QStringLiteral("127.0.0.1"), 4455, Password, false);
        QVERIFY(stored.wait(30000));
        QVERIFY(!link.keyringMissing());
        checkLog(link);
    }
    // The next session reads it back.
    ObsPassword next;
    QSignalSpy loaded(&next, &ObsPassword::changed);
    next.load();
    QVERIFY(loaded.wait(30000));
    QCOMPARE(next.keyring(), ObsPassword::Keyring::Available);
    QCOMPARE(next.password(), Password);
    // An empty field with "keep" leaves it; saving an empty password removes it.
    {
        ObsLink link;
        QVERIFY(keyringAnswered(link));
        QVERIFY(link.hasPassword());
        link.saveServer(QStringLiteral("127.0.0.1"), 4455, QString(), true);
        QVERIFY(link.hasPassword());
    }
    QCOMPARE(filesHolding(Password), QStringList());
    keyring.terminate();
    QVERIFY(keyring.waitForFinished(10000));
}

void TestObsPassword::withoutKeyring()
{
    if (qEnvironmentVariable("TAVIMO_TEST_KEYRING") != QLatin1String("0"))
        QSKIP("runs without a D-Bus session (tst_obspassword_nokeyring)");
    {
        ObsLink link;
        QVERIFY(keyringAnswered(link));
        QVERIFY(link.keyringMissing());
        link.saveServer(QStringLiteral("127.0.0.1"), 4455, Password, false);
        QVERIFY(link.hasPassword());
        checkLog(link);
    }
    // Nothing kept it: the next session asks again.
    ObsLink next;
    QVERIFY(keyringAnswered(next));
    QVERIFY(next.keyringMissing());
    QVERIFY(!next.hasPassword());
    QCOMPARE(filesHolding(Password), QStringList());
}

QTEST_GUILESS_MAIN(TestObsPassword)
#include "tst_obspassword.moc"
