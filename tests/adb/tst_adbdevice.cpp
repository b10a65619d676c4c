// AdbProcess and its operations through the real adb against simulated phones: the device
// list and name replies, staging the capture server, the tunnel to it, and the switches
// between USB and Wi-Fi. Every test has its own adb server, killed at its end.
#include "adb/adbprocess.h"
#include "adb/cameralist.h"
#include "adb/devicestate.h"
#include "queueowner.h"
#include "tests/support/adbfixture.h"
#include "tests/support/testenv.h"
#include "tools/phonesim/phone.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>
#include <memory>

#include <signal.h>

namespace {

using DeviceList = QMap<QString, QString>; // serial -> state

// Turns the numeric states of the JSON reply into lower-case enum names, so that lists compare
// against adb's own words such as "device". A number without a name gives an empty state, and text
// that is not JSON gives an empty list.
DeviceList parseDeviceList(const QString &json)
{
    DeviceList list;
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    for (const QJsonValue &entry : doc.object().value("deviceList").toArray())
        list.insert(entry.toObject().value("serial").toString(),
                    QString::fromLatin1(QMetaEnum::fromType<DeviceState::State>().valueToKey(
                                            entry.toObject().value("state").toInt()))
                        .toLower());
    return list;
}

// One poll through the runner, as the front end does it.
DeviceList pollDevices(AdbProcess &adb, QueueOwner &owner)
{
    // Results pile up over a test, so the wait is for one more than there are now. The marker
    // entry returned at the deadline keeps a lost reply from passing for an empty device list.
    const int before = owner.results.size();
    adb.devices(1, 0);
    if (!owner.waitForResults(before + 1))
        return {{"<no result>", ""}};
    return parseDeviceList(adb.getDevicesInfoFromStdOut());
}

// Polls until the list holds `serial` in `state` (empty state: until it is gone).
bool waitForListed(AdbProcess &adb, QueueOwner &owner, const QString &serial, const QString &state)
{
    // The deadline is looked at only after a poll that did not match, so at least one poll is
    // made. A serial that is not listed reads as an empty state.
    const QDeadlineTimer deadline(15000);
    while (pollDevices(adb, owner).value(serial) != state) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(100);
    }
    return true;
}

// Sets only what the tests vary. The Wi-Fi address stays as PhoneConfig has it, and tests that
// need it read it back from the phone.
PhoneConfig phoneConfig(const QString &serial, const QString &model, int sdk = 33, bool unauthorized = false)
{
    PhoneConfig config;
    config.serial = serial;
    config.model = model;
    config.sdk = sdk;
    config.unauthorized = unauthorized;
    return config;
}

// Reads exactly `size` bytes, or fewer when the deadline passes or the peer closes.
QByteArray readExactly(QTcpSocket &socket, int size, const QDeadlineTimer &deadline)
{
    // waitForReadyRead() returns as soon as some bytes come, so a 76-byte header may take several
    // rounds. The wait is kept at 1 ms or more, because a negative time would mean waiting without
    // end.
    while (socket.bytesAvailable() < size && socket.state() == QAbstractSocket::ConnectedState
           && !deadline.hasExpired())
        socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    return socket.read(size);
}

} // namespace

// Holds no state between tests: each builds its own fixture and runner, so one can be run alone.
// Qt Test calls a test once per row of the _data slot that bears its name.
class TestAdbDevice : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void deviceList_data();
    void deviceList();
    void deviceName_data();
    void deviceName();
    void stageTunnelAndServer();
    void copiedServerListsTheCameras();
    void wifiAndBack();
    void phoneBackAfterServerRestart();
    void killedAdbIsAFailedRun();
    void destroyedRunnerEndsItsAdb();
};

// Registering the enum lets QSignalSpy store it as a QVariant, which the tests read back with
// value().
void TestAdbDevice::initTestCase() { qRegisterMetaType<AdbProcess::ADB_EXEC_RESULT>(); }

// The first two columns are numbers of phones, and wifi applies to the ready ones only. The last
// row therefore expects three entries: the first phone by its serial and again by its network
// address, and the second phone as unauthorized.
void TestAdbDevice::deviceList_data()
{
    QTest::addColumn<int>("ready");
    QTest::addColumn<int>("unauthorized");
    QTest::addColumn<bool>("wifi");
    QTest::newRow("no phone") << 0 << 0 << false;
    QTest::newRow("one") << 1 << 0 << false;
    QTest::newRow("two") << 2 << 0 << false;
    QTest::newRow("unauthorized") << 0 << 1 << false;
    QTest::newRow("one over USB and Wi-Fi, one unauthorized") << 1 << 1 << true;
}

void TestAdbDevice::deviceList()
{
    QFETCH(int, ready);
    QFETCH(int, unauthorized);
    QFETCH(bool, wifi);

    AdbFixture fixture;
    QVERIFY(fixture.startServer());
    DeviceList expected;
    for (int i = 0; i < ready + unauthorized; ++i) {
        // Ready phones come first: with ready 1 and unauthorized 1, index 0 is usable and index 1
        // is locked.
        const bool locked = i >= ready;
        Phone *phone = fixture.addPhone(phoneConfig(QStringLiteral("SIM%1").arg(i), "Pixel 7", 33, locked));
        QVERIFY(phone);
        const QString state = locked ? "unauthorized" : "device";
        // The list is polled only once below, so each phone must have reached its final state
        // before that.
        QVERIFY(fixture.waitForState(phone->emulatorSerial(), state));
        expected.insert(phone->emulatorSerial(), state);
        if (wifi && !locked) {
            const QString address = phone->config().wifiAddress.toString() + ":5555";
            QCOMPARE(fixture.adb({"-s", phone->emulatorSerial(), "tcpip", "5555"}).exitCode, 0);
            // Retried, since the phone's adb daemon restarts after tcpip and may not listen yet.
            // The text also matches "already connected to", so a repeated connect passes as well.
            QTRY_VERIFY_WITH_TIMEOUT(fixture.adb({"connect", address}).out.contains("connected to"), 15000);
            QVERIFY(fixture.waitForState(address, "device"));
            expected.insert(address, "device");
        }
    }

    AdbProcess adb;
    QueueOwner owner(&adb);
    const DeviceList listed = pollDevices(adb, owner);
    QCOMPARE(listed, expected);
    QVERIFY(adb.getStdOut().startsWith("List of devices attached"));
    QCOMPARE(owner.codes.last(), int(AdbProcess::ADB_EXEC_SUCCESS));
    // Listing devices addresses no single phone, so its task carries an empty serial.
    QCOMPARE(owner.results.last().serial, QString());
    QCOMPARE(owner.results.last().args, QStringList{"devices"});
    // keys() follows the sorted order of the map, so the runner's serials are sorted too before
    // comparing. Only phones in state "device" belong here; an unauthorized one must be missing.
    QStringList readySerials = expected.keys("device");
    QStringList serials = adb.getDevicesSerialFromStdOut();
    std::sort(serials.begin(), serials.end());
    QCOMPARE(serials, readySerials);
}

// The names hold characters that would break the JSON reply if they were not escaped: quotes, a
// backslash (one, written twice in the source) and non-ASCII text. The android column is the
// release that belongs to the SDK number, such as 9 for 28.
void TestAdbDevice::deviceName_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("sdk");
    QTest::addColumn<QString>("android");
    QTest::newRow("plain") << "MI 9 SE" << 28 << "9";
    QTest::newRow("double quote") << "Pixel \"7\" Pro" << 34 << "14";
    QTest::newRow("backslash and non-ASCII") << QString::fromUtf8("红米 Note\\12") << 36 << "16";
}

void TestAdbDevice::deviceName()
{
    QFETCH(QString, model);
    QFETCH(int, sdk);
    QFETCH(QString, android);

    AdbFixture fixture;
    QVERIFY(fixture.startServer());
    // Two phones, so the reply shows the query reached the one it names.
    Phone *other = fixture.addPhone(phoneConfig("OTHER01", "Other Model", 30));
    Phone *phone = fixture.addPhone(phoneConfig("b0490d74", model, sdk));
    QVERIFY(other && phone);
    QVERIFY(fixture.waitForState(other->emulatorSerial(), "device"));
    QVERIFY(fixture.waitForState(phone->emulatorSerial(), "device"));

    AdbProcess adb;
    QueueOwner owner(&adb);
    adb.getDeviceName(120, 12, phone->emulatorSerial());
    QVERIFY(owner.waitForResults(1));
    QCOMPARE(owner.results[0].id, 120);
    QCOMPARE(owner.results[0].serial, phone->emulatorSerial());
    // Above 0 rather than at 0, because getprop prints each property name inside square brackets.
    QVERIFY(owner.results[0].output.indexOf("ro.product.model") > 0);

    QJsonParseError error{};
    const QJsonDocument reply = QJsonDocument::fromJson(adb.getDeviceNameFromFromStdOut().toUtf8(), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(reply.object().value("deviceName").toString(), model);
    // The reply carries the serial the phone itself reports, which differs from the emulator
    // serial adb is addressed with.
    QCOMPARE(reply.object().value("serial").toString(), QStringLiteral("b0490d74"));
    QCOMPARE(reply.object().value("android").toString(), android);
}

void TestAdbDevice::stageTunnelAndServer()
{
    AdbFixture fixture;
    QVERIFY(fixture.startServer());
    Phone *phone = fixture.addListedPhone(phoneConfig("STAGE01", "Pixel 8"));
    QVERIFY(phone);
    const QString serial = phone->emulatorSerial();

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString jar = dir.filePath("scrcpy-server");
    // With 70000 bytes the file exceeds one 64 KiB block of adb's file transfer, so the push has
    // to join blocks. The pattern wraps at 256 (index 36 gives 252, index 37 gives 3) and runs
    // through all byte values, so bytes changed on the way would show up in the comparison.
    QByteArray jarBytes(70000, '\0');
    for (int i = 0; i < jarBytes.size(); ++i)
        jarBytes[i] = char(i * 7);
    {
        // The block closes the file, which flushes it, before the push reads it.
        QFile file(jar);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(jarBytes);
    }
    const QString staged = "/data/local/tmp/tavimo_src.jar";
    const QString runCopy = "/data/local/tmp/tavimo.jar";
    const quint16 port = testenv::freeTcpPort();
    const QString scid = "00004e22";

    // The staging and tunnel tasks, queued at once and run in turn.
    AdbProcess adb;
    QueueOwner owner(&adb);
    adb.push(100, 10, serial, jar, staged);
    adb.shellCopy(101, 81, serial, staged, runCopy);
    adb.forward(102, 50, serial, port, "scrcpy_" + scid);
    QVERIFY(owner.waitForResults(3));
    // One wake-up serves all three tasks: the owner starts the first on it, and each later one
    // from the result of the task before. That order matters, since the copy needs the pushed
    // file.
    QCOMPARE(owner.wakeups, 1);
    // Counted rather than compared as a whole list, because a run may also report that it has
    // started.
    QCOMPARE(owner.codes.count(int(AdbProcess::ADB_EXEC_SUCCESS)), 3);
    QCOMPARE(owner.results[0].id, 100);
    QVERIFY2(owner.results[0].output.contains("file pushed"), qPrintable(owner.results[0].output));
    QCOMPARE(owner.results[1].args, (QStringList{"shell", "cp", staged, runCopy}));
    QCOMPARE(owner.results[2].args,
             (QStringList{"forward", QStringLiteral("tcp:%1").arg(port), "localabstract:scrcpy_00004e22"}));
    QByteArray copied;
    // The phone's files are read through the fixture's phone thread rather than directly from this
    // one. The lambda fills a local by reference, so the call must have finished before the
    // comparison. If the file is missing, the local stays empty and the comparison fails.
    fixture.onPhoneThread([&] {
        if (const FileStore::File *file = phone->files().file(runCopy))
            copied = file->data;
    });
    QCOMPARE(copied, jarBytes);
    QVERIFY(fixture.adb({"forward", "--list"}).out.contains("tcp:" + QByteArray::number(port)));

    // The capture server on a pool runner of its own; it runs until the computer hangs up.
    AdbProcess pooled;
    // This run starts at once and not through the task queue, so two spies watch it in place of a
    // QueueOwner.
    QSignalSpy poolCodes(&pooled, &AdbProcess::adbProcessResult);
    QSignalSpy poolResults(&pooled, &AdbProcess::adbTaskResult);
    pooled.runServerOnDevice(99, 222, serial, runCopy, 720, 2000000, scid, 30);
    QTRY_VERIFY_WITH_TIMEOUT(!poolCodes.isEmpty(), 10000);
    QCOMPARE(poolCodes.first().first().value<AdbProcess::ADB_EXEC_RESULT>(), AdbProcess::ADB_EXEC_STARTED);
    QVERIFY(pooled.isRuning());

    // Video connection, then control connection, through the tunnel; until the server
    // listens, adb closes the connection again.
    QTcpSocket video, control;
    QByteArray leading, header;
    const QDeadlineTimer deadline(20000);
    // A successful connect proves little, because adb itself accepts on the computer's port before
    // it reaches the phone. Only the leading byte shows that the server answered. Each round drops
    // both sockets and connects video first again, since the server tells the two apart by their
    // order.
    while (header.size() < 76 && !deadline.hasExpired()) {
        video.abort();
        control.abort();
        video.connectToHost(QHostAddress::LocalHost, port);
        if (!video.waitForConnected(5000))
            continue;
        control.connectToHost(QHostAddress::LocalHost, port);
        if (!control.waitForConnected(5000))
            continue;
        leading = readExactly(video, 1, QDeadlineTimer(3000));
        if (leading.size() == 1)
            header = readExactly(video, 76, QDeadlineTimer(5000));
        if (header.size() < 76)
            QTest::qWait(100);
    }
    QCOMPARE(leading.size(), 1);
    QCOMPARE(header.size(), 76);
    // The header is 64 bytes of device name filled up with zeros, then codec, width and height in
    // 4 bytes each: 64 + 3 * 4 = 76. Going through constData() ends the name at its first zero.
    QCOMPARE(QString::fromUtf8(header.left(64).constData()), QStringLiteral("Pixel 8"));
    QCOMPARE(qFromBigEndian<quint32>(header.constData() + 64), 0x68323634u); // "h264"
    const quint32 width = qFromBigEndian<quint32>(header.constData() + 68);
    const quint32 height = qFromBigEndian<quint32>(header.constData() + 72);
    // The 720 passed to runServerOnDevice() limits the longer side, whichever way the phone is
    // held.
    QVERIFY2(qMax(width, height) <= 720 && width > 0, qPrintable(QStringLiteral("%1x%2").arg(width).arg(height)));
    // The adb run lasts as long as the server does, so a task result at this point would mean that
    // it had ended early.
    QVERIFY(poolResults.isEmpty());

    // Hanging up ends the server, and its adb run: the pool item is free again.
    video.abort();
    control.abort();
    // wait() counts only a signal that arrives from now on, which holds because the spy was just
    // seen to be empty.
    QVERIFY(poolResults.wait(15000));
    QCOMPARE(poolResults.first().at(0).toInt(), 99);
    QCOMPARE(poolResults.first().at(1).toInt(), 222);
    QCOMPARE(poolResults.first().at(2).toString(), serial);
    QVERIFY(!pooled.isRuning());

    adb.forwardRemove(103, 55, serial, port);
    // Three results came from staging and the tunnel, so this is the fourth; the pool runner's
    // result never reaches this owner.
    QVERIFY(owner.waitForResults(4));
    QCOMPARE(owner.codes.last(), int(AdbProcess::ADB_EXEC_SUCCESS));
    QVERIFY(!fixture.adb({"forward", "--list"}).out.contains("tcp:" + QByteArray::number(port)));
    // While the forward existed, adb accepted connections here even without a server on the phone.
    // A refused connection therefore shows that the listener itself is gone.
    QTcpSocket refused;
    refused.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(!refused.waitForConnected(3000));
}

void TestAdbDevice::copiedServerListsTheCameras()
{
    AdbFixture fixture;
    QVERIFY(fixture.startServer());
    Phone *phone = fixture.addListedPhone(phoneConfig("CAMS01", "Pixel 8"));
    QVERIFY(phone);
    const QString serial = phone->emulatorSerial();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString jar = dir.filePath("scrcpy-server");
    {
        QFile file(jar);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Filler rather than a real jar; what matters is that a file lies at the path the listing
        // names as its CLASSPATH.
        file.write(QByteArray(4096, 'j'));
    }
    const QString runCopy = "/data/local/tmp/tavimo.jar";
    AdbProcess adb;
    QueueOwner owner(&adb);
    adb.push(100, 10, serial, jar, runCopy);
    adb.listCameras(101, 90, serial, runCopy);
    QVERIFY(owner.waitForResults(2));
    // Only the fixed start of the command is compared, so the options that follow it may change
    // without breaking this test.
    QCOMPARE(owner.results[1].args.mid(0, 5), (QStringList{"shell", "CLASSPATH=" + runCopy, "app_process", "/",
                                                           "com.genymobile.scrcpy.Server"}));
    // The phone's back and front camera, with their sizes.
    const CameraList list = CameraList::parse(owner.results[1].output + '\n' + owner.results[1].errorOutput);
    QCOMPARE(list.answer, CameraList::LISTED);
    // The comparison is ordered: the back camera has to come before the front one.
    QCOMPARE(list.sources(), (QList<VideoSource>{VideoSource::byKind(VideoSource::BACK_CAMERA),
                                                 VideoSource::byKind(VideoSource::FRONT_CAMERA)}));
    QVERIFY(!list.cameras.first().sizes.isEmpty());
    // The listing leaves the server file in place for the streams.
    bool kept = false;
    fixture.onPhoneThread([&] { kept = phone->files().file(runCopy) != nullptr; });
    QVERIFY(kept);
}

void TestAdbDevice::wifiAndBack()
{
    AdbFixture fixture;
    QVERIFY(fixture.startServer());
    Phone *phone = fixture.addListedPhone(phoneConfig("WIFI01", "Pixel 6a"));
    QVERIFY(phone);
    const QString serial = phone->emulatorSerial();

    AdbProcess adb;
    QueueOwner owner(&adb);
    adb.getDeviceIP(130, 61, serial);
    QVERIFY(owner.waitForResults(1));
    // Parsed from the runner's latest output, so it has to be read before the next task replaces
    // that output.
    const QString ip = adb.getDeviceIPFromStdOut();
    QCOMPARE(ip, phone->config().wifiAddress.toString());

    adb.restartADBDOnWifi(131, 62, serial);
    QVERIFY(owner.waitForResults(2));
    QCOMPARE(owner.results[1].args, (QStringList{"tcpip", "5555"}));
    QVERIFY2(owner.results[1].output.contains("restarting in TCP mode port: 5555"), qPrintable(owner.results[1].output));

    const QString address = ip + ":5555";
    // The phone may take a moment to listen on its new address.
    const QDeadlineTimer deadline(15000);
    // The number of attempts is open, so each round waits for one result more than there are. When
    // the deadline passes, the loop ends and the check behind it fails with adb's last answer as
    // its message.
    for (;;) {
        adb.connectWifiDevice(132, 63, ip);
        QVERIFY(owner.waitForResults(owner.results.size() + 1));
        QCOMPARE(owner.results.last().serial, QString());
        QCOMPARE(owner.results.last().args, (QStringList{"connect", address}));
        if (owner.results.last().output.contains("connected to " + address) || deadline.hasExpired())
            break;
        QTest::qWait(200);
    }
    QVERIFY2(owner.results.last().output.contains("connected to " + address), qPrintable(owner.results.last().output));
    QVERIFY(waitForListed(adb, owner, address, "device"));

    // Back to USB through the network connection: the address can no longer be used. adb
    // keeps it listed as offline while it tries to reconnect, or drops it.
    adb.restartADBDOnUSB(133, 67, address);
    QVERIFY(owner.waitForResults(owner.results.size() + 1));
    QVERIFY2(owner.results.last().output.contains("restarting in USB mode"), qPrintable(owner.results.last().output));
    // The default value folds both allowed outcomes into one: an address that is no longer listed
    // reads as "offline" too.
    QVERIFY(QTest::qWaitFor([&] { return pollDevices(adb, owner).value(address, "offline") == "offline"; }, 15000));
    // The phone must still be usable under its first serial after the switch.
    QCOMPARE(pollDevices(adb, owner).value(serial), QStringLiteral("device"));
}

// As after replugging a real phone, the poll finds the phone again once adb is back.
void TestAdbDevice::phoneBackAfterServerRestart()
{
    AdbFixture fixture;
    QVERIFY(fixture.startServer());
    Phone *phone = fixture.addListedPhone(phoneConfig("BACK01", "Pixel 7"));
    QVERIFY(phone);
    // The phone object lives on while the server is replaced, so the new server has to find a
    // phone that it never listed itself.
    QCOMPARE(fixture.adb({"kill-server"}).exitCode, 0);
    QCOMPARE(fixture.adb({"start-server"}).exitCode, 0);

    AdbProcess adb;
    QueueOwner owner(&adb);
    // Polls repeatedly, because a server that has just started may list the phone only after a
    // moment.
    QVERIFY(waitForListed(adb, owner, phone->emulatorSerial(), "device"));
}

void TestAdbDevice::killedAdbIsAFailedRun()
{
    AdbFixture fixture;
    QVERIFY(fixture.startServer());
    AdbProcess adb;
    QueueOwner owner(&adb);
    // Waits for a phone that never comes.
    adb.addTask(140, 7, "ghost", {"wait-for-device"});
    // Both conditions are needed: the process id is used for the kill below, and the first code
    // has to be recorded before the list is compared.
    QTRY_VERIFY_WITH_TIMEOUT(adb.processId() > 0 && !owner.codes.isEmpty(), 10000);
    const qint64 pid = adb.processId();

    // A second start while it runs is refused and leaves the run alone.
    adb.execute(QString(), {"version"});
    QCOMPARE(adb.processId(), pid);
    QCOMPARE(owner.codes, QList<int>{AdbProcess::ADB_EXEC_STARTED});

    QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
    QVERIFY(owner.waitForResults(1, 10000));
    // A killed run reports two codes after its start, an error and then the failure. The task
    // result is awaited first, so both are in the list by now.
    QCOMPARE(owner.codes, (QList<int>{AdbProcess::ADB_EXEC_STARTED, AdbProcess::ADB_EXEC_START_ERROR,
                                      AdbProcess::ADB_EXEC_FAILED}));
    QCOMPARE(owner.results[0].id, 140);
    QCOMPARE(owner.results[0].type, 7);
    QCOMPARE(owner.results[0].serial, QStringLiteral("ghost"));
}

void TestAdbDevice::destroyedRunnerEndsItsAdb()
{
    AdbFixture fixture;
    QVERIFY(fixture.startServer());
    auto adb = std::make_unique<AdbProcess>();
    QSignalSpy results(adb.get(), &AdbProcess::adbTaskResult);
    adb->execute("ghost", {"wait-for-device"});
    QTRY_VERIFY_WITH_TIMEOUT(adb->state() == QProcess::Running, 10000);
    const qint64 pid = adb->processId();
    // Signal 0 sends nothing and only tells whether the process exists. An ended child that nobody
    // has waited for still counts as existing, so the -1 below also requires that it was reaped.
    QCOMPARE(::kill(pid_t(pid), 0), 0);

    // The checks follow without any waiting, so the destructor itself has to end the process
    // before it returns.
    adb.reset();
    QCOMPARE(results.count(), 0); // nobody is told about a run of a runner that is gone
    QCOMPARE(::kill(pid_t(pid), 0), -1); // ended and reaped
}

// Supplies a QCoreApplication, whose event loop the processes, sockets and timed waits need,
// without requiring a display.
QTEST_GUILESS_MAIN(TestAdbDevice)
#include "tst_adbdevice.moc"
