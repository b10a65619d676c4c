/*
 * Runs an adb server on a port of its own and simulated phones that connect to it, so tests do not
 * touch the server a developer may be using. Phones live on a separate thread, and the public
 * methods hand work to it and wait for the result. Call startServer before adding phones, since
 * they take their port from it. The destructor undoes everything in reverse and restores the
 * environment.
 */
#include "adbfixture.h"

#include "testenv.h"
#include "tools/phonesim/phone.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTest>

namespace {
const char kPortVariable[] = "ANDROID_ADB_SERVER_PORT";

// A loopback address other than 127.0.0.1 where port 5555 is free, so phones of tests that
// run at the same time never meet on their "Wi-Fi".
QHostAddress freeWifiAddress()
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const quint32 host = QRandomGenerator::global()->bounded(2u, 0xfffffeu);
        const QHostAddress address((127u << 24) | host);
        QTcpServer probe;
        // The probe closes when it leaves scope, which frees the port for the phone.
        if (probe.listen(address, 5555))
            return address;
    }
    return QHostAddress(QStringLiteral("127.0.0.2"));
}
} // namespace

AdbFixture::AdbFixture()
{
    // An unset variable and an empty one read the same through qgetenv, so whether it was set is
    // kept apart.
    m_hadPreviousPort = qEnvironmentVariableIsSet(kPortVariable);
    m_previousPort = qgetenv(kPortVariable);
    m_thread.setObjectName(QStringLiteral("phones"));
    m_thread.start();
    // Created without a parent, because an object with one cannot be moved to another thread.
    m_home = new QObject;
    m_home->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_home, &QObject::deleteLater);
}

AdbFixture::~AdbFixture()
{
    // Must come before quit: the phones are deleted by a blocking call that needs the thread's
    // event loop.
    removePhones();
    m_thread.quit();
    m_thread.wait();
    // The variable still names the private port here. Restored any earlier, kill-server would
    // reach another server.
    if (m_port != 0)
        adb({QStringLiteral("kill-server")});
    if (m_hadPreviousPort)
        qputenv(kPortVariable, m_previousPort);
    else
        qunsetenv(kPortVariable);
}

bool AdbFixture::startServer()
{
    m_port = testenv::freeTcpPort();
    qputenv(kPortVariable, QByteArray::number(m_port));
    const Result result = adb({QStringLiteral("start-server")});
    if (result.exitCode != 0) {
        qWarning("adb start-server failed: %s", result.err.constData());
        return false;
    }
    return true;
}

Phone *AdbFixture::addPhone(PhoneConfig config)
{
    config.adbServerPort = m_port;
    config.wifiAddress = freeWifiAddress();
    Phone *phone = nullptr;
    // A phone must be created on the thread of its parent m_home. The captures by reference hold
    // because the call blocks until the code has run.
    onPhoneThread([&] {
        auto *created = new Phone(config, m_home);
        QObject::connect(created, &Phone::note, created, [](const QString &line) { qInfo("phone: %s", qPrintable(line)); });
        QString error;
        if (!created->start(&error)) {
            qWarning("phone did not start: %s", qPrintable(error));
            delete created;
            return;
        }
        phone = created;
    });
    if (phone)
        m_phones.append(phone);
    return phone;
}

// On a timeout the caller gets null, but the phone stays in m_phones and is deleted with the
// others.
Phone *AdbFixture::addListedPhone(PhoneConfig config)
{
    Phone *phone = addPhone(config);
    if (phone && !waitForState(phone->emulatorSerial(), QStringLiteral("device")))
        return nullptr;
    return phone;
}

// Must not be called from the phone thread itself: a blocking call to one's own thread deadlocks.
void AdbFixture::onPhoneThread(const std::function<void()> &code)
{
    QMetaObject::invokeMethod(m_home, code, Qt::BlockingQueuedConnection);
}

void AdbFixture::removePhones()
{
    // The list is emptied first, so a second call, such as the destructor's, deletes nothing
    // twice.
    const QList<Phone *> phones = std::exchange(m_phones, {});
    onPhoneThread([&phones] { qDeleteAll(phones); });
}

AdbFixture::Result AdbFixture::adb(const QStringList &arguments, int timeoutMs) const
{
    Result result;
    QProcess process;
    process.start(QStringLiteral("adb"), arguments);
    // False also when adb could not be started. The result then has no output and its initial exit
    // code.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    if (process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    return result;
}

QString AdbFixture::state(const QString &serial) const
{
    const Result result = adb({QStringLiteral("devices")});
    for (const QByteArray &line : result.out.split('\n')) {
        // The heading line has no tab and so is skipped. A line "emulator-5554", tab, "device"
        // gives two fields.
        const QList<QByteArray> fields = line.trimmed().split('\t');
        if (fields.size() == 2 && QString::fromUtf8(fields.at(0)) == serial)
            return QString::fromUtf8(fields.at(1));
    }
    return {};
}

bool AdbFixture::waitForState(const QString &serial, const QString &wanted, int timeoutMs) const
{
    const QDeadlineTimer deadline(timeoutMs);
    // The state is asked before the deadline is looked at, so even a timeout of 0 checks once.
    while (state(serial) != wanted) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(50);
    }
    return true;
}
