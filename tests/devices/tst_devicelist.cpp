// The device list model against a stand-in adb and real relays: rows from listings (checked by
// QAbstractItemModelTester), a row's change told for that row only, and the faults a user met
// in the first hour: a failed or empty property query, a replaced server file, a server that
// fails while its phone is plugged, the Wi-Fi switch's notice, and phones kept away.
#include "devices/devicelist.h"
#include "devices/phonestreams.h"
#include "devices/serversound.h"
#include "fakeadbrunner.h"
#include "relay/flvutils.h"
#include "util/serverfile.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

constexpr int kDeadlineMs = 20000;
const QString kUsb = QStringLiteral("emulator-5554");
const QString kUsbB = QStringLiteral("emulator-5556");
const QString kWifi = QStringLiteral("127.0.0.2:5555");

} // namespace

class TestDeviceList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void listingsToRows();
    void aRowChangeIsThatRowOnly();
    void failedNameQueryIsRetried_data();
    void failedNameQueryIsRetried();
    void phoneWithoutOwnSerialStreams();
    void replacedServerFileIsCopiedAgain();
    void failingServerIsToldAtOnce_data();
    void failingServerIsToldAtOnce();
    void silentServerExitIsJudgedByAPoll_data();
    void silentServerExitIsJudgedByAPoll();
    void wifiSwitchTellsOnce();
    void awayIsItsOwnFlag();
    void offersFollowTheProblem_data();
    void offersFollowTheProblem();
    void noticeByThePhonesOwnSerial();

private:
    // Polls once and waits until the listing is applied.
    void poll();
    // Plugs the phones in and waits until each has answered and its copy is done.
    void plugAndPrepare(const QStringList &serials);
    QVariant role(const QString &serial, DeviceList::Role role) const;
    void writeServerFile(const QByteArray &content);
    void stopAndSettle(const QString &serial);

    QStringList listed_;                  // "adb devices" lines
    QHash<QString, QStringList> props_;   // per serial, the answers to its property queries in turn
    QStringList connectAnswers_;
    qint64 now_ = 0;
    std::unique_ptr<QTemporaryDir> programDir_;
    std::unique_ptr<FakeAdbRunner> adb_;
    std::unique_ptr<FlvUtils> relays_;
    std::unique_ptr<PhoneStreams> streams_;
    std::unique_ptr<ServerFile> serverFile_;
    std::unique_ptr<DeviceList> list_;
    std::unique_ptr<QAbstractItemModelTester> tester_;
};

void TestDeviceList::initTestCase()
{
    QCoreApplication::setOrganizationName("Orvale");
    QCoreApplication::setApplicationName("Tavimo");
}

void TestDeviceList::init()
{
    QFile::remove(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/streams.ini");
    listed_.clear();
    props_.clear();
    connectAnswers_.clear();
    now_ = 0;
    programDir_ = std::make_unique<QTemporaryDir>();
    writeServerFile("first server");
    adb_ = std::make_unique<FakeAdbRunner>();
    adb_->reply = [this](const FakeAdbRunner::Call &call) {
        FakeAdbRunner::Reply reply;
        switch (call.task) {
        case AdbRunner::Devices: reply.output = FakeAdbRunner::listing(listed_); break;
        case AdbRunner::Properties: {
            QStringList &answers = props_[call.serial];
            const QString answer = answers.size() > 1 ? answers.takeFirst() : answers.value(0);
            if (answer.startsWith(QLatin1String("error:")))
                reply.errorOutput = answer;
            else
                reply.output = answer;
            break;
        }
        case AdbRunner::Push: reply.output = QStringLiteral("scrcpy-server: 1 file pushed, 0 skipped."); break;
        case AdbRunner::Address: reply.output = QStringLiteral("wlan0 Link\n inet addr:127.0.0.2  Bcast"); break;
        case AdbRunner::Connect: reply.output = connectAnswers_.isEmpty() ? QString() : connectAnswers_.takeFirst(); break;
        default: break;
        }
        return reply;
    };
    relays_ = std::make_unique<FlvUtils>();
    streams_ = std::make_unique<PhoneStreams>(*relays_);
    serverFile_ = std::make_unique<ServerFile>(nullptr, programDir_->path(), programDir_->path() + "/data");
    list_ = std::make_unique<DeviceList>(*adb_, *streams_, *serverFile_);
    list_->setBootConfig([] { return QStringLiteral(R"({"bitRate":8000000,"maxSizeIndex":1,"maxFps":30})"); });
    list_->setClock([this] { return now_; });
    tester_ = std::make_unique<QAbstractItemModelTester>(list_.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
}

void TestDeviceList::cleanup()
{
    tester_.reset();
    list_.reset();
    serverFile_.reset();
    streams_.reset();
    if (relays_)
        QTRY_COMPARE_WITH_TIMEOUT(relays_->relayCount(), 0, kDeadlineMs);
    relays_.reset();
    adb_.reset();
}

void TestDeviceList::writeServerFile(const QByteArray &content)
{
    QFile file(programDir_->filePath(ServerFile::FileName));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

void TestDeviceList::poll()
{
    const int before = adb_->texts(AdbRunner::Devices).size();
    QSignalSpy done(adb_.get(), &AdbRunner::finished);
    list_->poll();
    QCOMPARE(adb_->texts(AdbRunner::Devices).size(), before + 1);
    QTRY_VERIFY_WITH_TIMEOUT(!done.isEmpty(), kDeadlineMs);
}

QVariant TestDeviceList::role(const QString &serial, DeviceList::Role role) const
{
    for (int i = 0; i < list_->rowCount(); ++i) {
        const QModelIndex index = list_->index(i);
        if (index.data(DeviceList::SerialRole).toString() == serial)
            return index.data(role);
    }
    return QVariant();
}

void TestDeviceList::plugAndPrepare(const QStringList &serials)
{
    for (const QString &serial : serials)
        listed_ << serial + QStringLiteral("\tdevice");
    poll();
    for (const QString &serial : serials) {
        QTRY_VERIFY_WITH_TIMEOUT(list_->device(serial) && list_->device(serial)->named, kDeadlineMs);
        QTRY_VERIFY_WITH_TIMEOUT(
            staging::isCopied(list_->launcher().stageOf(serial), serverFile_->checksum()), kDeadlineMs);
    }
}

void TestDeviceList::stopAndSettle(const QString &serial)
{
    list_->stop(serial);
    QTRY_COMPARE_WITH_TIMEOUT(relays_->relayCount(), 0, kDeadlineMs);
}

void TestDeviceList::listingsToRows()
{
    props_[kUsb] = QStringList{FakeAdbRunner::getprop("Pixel 7", "TAVSIM000001")};
    props_[kWifi] = QStringList{FakeAdbRunner::getprop("Pixel 7", "TAVSIM000001")};
    listed_ = QStringList{kUsb + "\tdevice", kUsbB + "\tunauthorized"};
    QSignalSpy count(list_.get(), &DeviceList::countChanged);
    poll();
    QCOMPARE(list_->rowCount(), 2);
    QCOMPARE(count.count(), 1);
    QCOMPARE(role(kUsbB, DeviceList::DeviceStateRole).toInt(), int(DeviceState::UNAUTHORIZED));
    // The ready phone is prepared: the copy, then the property query; the other is not.
    QCOMPARE(adb_->texts().mid(1), (QStringList{
                                       "Push emulator-5554 " + programDir_->filePath("scrcpy-server")
                                           + " /data/local/tmp/tavimo_src.jar",
                                       "Copy emulator-5554 /data/local/tmp/tavimo_src.jar /data/local/tmp/tavimo.jar",
                                       "Properties emulator-5554"}));
    QTRY_COMPARE_WITH_TIMEOUT(role(kUsb, DeviceList::NameRole).toString(), QStringLiteral("Pixel 7"), kDeadlineMs);
    QCOMPARE(role(kUsb, DeviceList::PhoneRole).toString(), QStringLiteral("TAVSIM000001"));
    QCOMPARE(role(kUsb, DeviceList::AndroidVersionRole).toString(), QStringLiteral("13"));
    QCOMPARE(role(kUsb, DeviceList::ConnectionRole).toInt(), int(Device::USB));

    // The user allows the computer on B; A gets a Wi-Fi twin.
    listed_ = QStringList{kUsb + "\tdevice", kUsbB + "\tdevice", kWifi + "\tdevice"};
    props_[kUsbB] = QStringList{FakeAdbRunner::getprop("Pixel 8", "TAVSIM000002")};
    poll();
    QCOMPARE(list_->rowCount(), 3);
    QCOMPARE(role(kWifi, DeviceList::ConnectionRole).toInt(), int(Device::WIFI));
    QTRY_VERIFY_WITH_TIMEOUT(role(kUsb, DeviceList::WifiTwinRole).toBool(), kDeadlineMs);
    QTRY_COMPARE_WITH_TIMEOUT(role(kUsbB, DeviceList::NameRole).toString(), QStringLiteral("Pixel 8"), kDeadlineMs);
    QVERIFY(!role(kUsbB, DeviceList::WifiTwinRole).toBool());

    // The network connection goes offline: its row goes, and so does the twin mark.
    listed_ = QStringList{kUsb + "\tdevice", kUsbB + "\tdevice", kWifi + "\toffline"};
    poll();
    QCOMPARE(list_->rowCount(), 2);
    QVERIFY(!role(kUsb, DeviceList::WifiTwinRole).toBool());
    listed_.clear();
    poll();
    QCOMPARE(list_->rowCount(), 0);
}

void TestDeviceList::aRowChangeIsThatRowOnly()
{
    props_[kUsb] = QStringList{FakeAdbRunner::getprop("Pixel 7", "TAVSIM000001")};
    props_[kUsbB] = QStringList{QStringLiteral("error: closed")};
    plugAndPrepare({kUsb});
    listed_ << kUsbB + "\tdevice";
    QSignalSpy changed(list_.get(), &QAbstractItemModel::dataChanged);
    QSignalSpy reset(list_.get(), &QAbstractItemModel::modelReset);
    QSignalSpy removed(list_.get(), &QAbstractItemModel::rowsRemoved);
    poll();
    QCOMPARE(list_->rowCount(), 2);
    changed.clear();
    props_[kUsbB] = QStringList{FakeAdbRunner::getprop("Pixel 8", "TAVSIM000002")};
    QTRY_COMPARE_WITH_TIMEOUT(role(kUsbB, DeviceList::NameRole).toString(), QStringLiteral("Pixel 8"), kDeadlineMs);
    QVERIFY(!changed.isEmpty());
    for (const QList<QVariant> &signal : changed) {
        QCOMPARE(signal.at(0).toModelIndex().row(), 1);
        QCOMPARE(signal.at(1).toModelIndex().row(), 1);
    }
    // A stream's change is its row's too.
    changed.clear();
    QVERIFY(list_->start(kUsb));
    QVERIFY(!changed.isEmpty());
    for (const QList<QVariant> &signal : changed)
        QCOMPARE(signal.at(0).toModelIndex().row(), 0);
    QCOMPARE(role(kUsb, DeviceList::StreamStateRole).toInt(), int(StreamState::WAITING));
    QCOMPARE(role(kUsb, DeviceList::CodeRole).toString(), streams_->code("TAVSIM000001"));
    // The phone answered Android 13: the server is asked for the playback it keeps playing.
    const QStringList servers = adb_->texts(AdbRunner::Server);
    QCOMPARE(servers.size(), 1);
    QVERIFY2(servers.at(0).contains(serversound::arguments(serversound::Source::Playback).join(' ')),
             qPrintable(servers.at(0)));
    QCOMPARE(reset.count(), 0);
    QCOMPARE(removed.count(), 0);
    stopAndSettle(kUsb);
}

void TestDeviceList::failedNameQueryIsRetried_data()
{
    QTest::addColumn<QStringList>("answers");
    QTest::newRow("adb fails the first query") << QStringList{"error: closed", FakeAdbRunner::getprop("Pixel 7", "P1")};
    QTest::newRow("empty answers twice") << QStringList{"", "", FakeAdbRunner::getprop("Pixel 7", "P1")};
}

void TestDeviceList::failedNameQueryIsRetried()
{
    QFETCH(QStringList, answers);
    props_[kUsb] = answers;
    QSignalSpy problems(list_.get(), &DeviceList::problem);
    listed_ << kUsb + "\tdevice";
    poll();
    // Start before the answer: the user hears why, and nothing starts.
    QVERIFY(!list_->start(kUsb));
    QCOMPARE(problems.last().at(1).value<Problem::Kind>(), Problem::STAGING);
    QTRY_VERIFY_WITH_TIMEOUT(list_->device(kUsb)->named, kDeadlineMs);
    QCOMPARE(adb_->texts(AdbRunner::Properties).size(), answers.size());
    QCOMPARE(role(kUsb, DeviceList::NameRole).toString(), QStringLiteral("Pixel 7"));
    QVERIFY(list_->start(kUsb));
    QCOMPARE(adb_->runningServers(), 1);
    stopAndSettle(kUsb);
}

void TestDeviceList::phoneWithoutOwnSerialStreams()
{
    props_[kUsb] = QStringList{FakeAdbRunner::getprop("Pixel 7", "")};
    plugAndPrepare({kUsb});
    QCOMPARE(role(kUsb, DeviceList::PhoneRole).toString(), kUsb);
    QCOMPARE(role(kUsb, DeviceList::NameRole).toString(), QStringLiteral("Pixel 7"));
    QVERIFY(list_->start(kUsb));
    QCOMPARE(role(kUsb, DeviceList::CodeRole).toString(), streams_->code(kUsb));
    QVERIFY(!streams_->code(kUsb).isEmpty());
    QCOMPARE(adb_->texts(AdbRunner::Server).size(), 1);
    stopAndSettle(kUsb);
}

void TestDeviceList::replacedServerFileIsCopiedAgain()
{
    props_[kUsb] = QStringList{FakeAdbRunner::getprop("Pixel 7", "P1")};
    plugAndPrepare({kUsb});
    QCOMPARE(adb_->texts(AdbRunner::Push).size(), 1);
    // The user puts another file in place: the next Start copies it first.
    writeServerFile("the right server");
    QSignalSpy problems(list_.get(), &DeviceList::problem);
    QVERIFY(!list_->start(kUsb));
    QCOMPARE(problems.last().at(1).value<Problem::Kind>(), Problem::STAGING);
    QCOMPARE(adb_->texts(AdbRunner::Push).size(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(staging::isCopied(list_->launcher().stageOf(kUsb), ServerFile::sha256Of(
                                 programDir_->filePath("scrcpy-server"))), kDeadlineMs);
    QVERIFY(list_->start(kUsb));
    QCOMPARE(adb_->texts(AdbRunner::Push).size(), 2);
    stopAndSettle(kUsb);
}

void TestDeviceList::failingServerIsToldAtOnce_data()
{
    QTest::addColumn<QString>("errorOutput");
    QTest::addColumn<Problem::Kind>("kind");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<bool>("offersFile");
    QTest::newRow("an error after a warning")
        << "[server] WARN: Display 0 has no density\n[server] ERROR: Could not open video stream\n"
        << Problem::SERVER_EXITED << "[server] ERROR: Could not open video stream" << false;
    QTest::newRow("another version")
        << "[server] ERROR: The server version (2.7) does not match the client (3.0.2)\n" << Problem::SERVER_VERSION
        << "[server] ERROR: The server version (2.7) does not match the client (3.0.2)" << true;
}

void TestDeviceList::failingServerIsToldAtOnce()
{
    QFETCH(QString, errorOutput);
    QFETCH(Problem::Kind, kind);
    props_[kUsb] = QStringList{FakeAdbRunner::getprop("Pixel 7", "P1")};
    plugAndPrepare({kUsb});
    QVERIFY(list_->start(kUsb));
    QSignalSpy problems(list_.get(), &DeviceList::problem);
    QVERIFY(adb_->exitServer(kUsb, errorOutput));
    // No poll in between: the phone is still listed, so the server failed.
    QCOMPARE(problems.count(), 1);
    QCOMPARE(problems.at(0).at(1).value<Problem::Kind>(), kind);
    QTEST(problems.at(0).at(2).toString(), "detail");
    QCOMPARE(role(kUsb, DeviceList::StreamStateRole).toInt(), int(StreamState::IDLE));
    QCOMPARE(role(kUsb, DeviceList::ProblemRole).toInt(), int(kind));
    QTEST(role(kUsb, DeviceList::OfferServerFileRole).toBool(), "offersFile");
    QTRY_COMPARE_WITH_TIMEOUT(relays_->relayCount(), 0, kDeadlineMs);
}

void TestDeviceList::silentServerExitIsJudgedByAPoll_data()
{
    QTest::addColumn<bool>("stillListed");
    QTest::addColumn<int>("state");
    QTest::addColumn<QStringList>("told");
    QTest::newRow("phone still there: the server failed")
        << true << int(StreamState::IDLE) << QStringList{"SERVER_EXITED"};
    QTest::newRow("phone gone: the stream waits for it") << false << int(StreamState::DISCONNECTED) << QStringList{};
}

void TestDeviceList::silentServerExitIsJudgedByAPoll()
{
    QFETCH(bool, stillListed);
    props_[kUsb] = QStringList{FakeAdbRunner::getprop("Pixel 7", "P1")};
    plugAndPrepare({kUsb});
    QVERIFY(list_->start(kUsb));
    QSignalSpy problems(list_.get(), &DeviceList::problem);
    const int polls = adb_->texts(AdbRunner::Devices).size();
    if (!stillListed)
        listed_.clear();
    const QString classNotFound = QStringLiteral(
        "Exception in thread \"main\" java.lang.ClassNotFoundException: Didn't find class\n");
    QVERIFY(adb_->exitServer(kUsb, classNotFound));
    now_ += DeviceList::kExitCheckMs;
    // The poll comes by itself, long before the next regular one.
    QTRY_COMPARE_WITH_TIMEOUT(adb_->texts(AdbRunner::Devices).size(), polls + 1, kDeadlineMs);
    QFETCH(int, state);
    QTRY_COMPARE_WITH_TIMEOUT(role(kUsb, DeviceList::StreamStateRole).toInt(), state, kDeadlineMs);
    QStringList told;
    for (const QList<QVariant> &problem : problems)
        told << QString::fromLatin1(QMetaEnum::fromType<Problem::Kind>().valueToKey(problem.at(1).toInt()));
    QTEST(told, "told");
    if (stillListed)
        QCOMPARE(problems.at(0).at(2).toString(), classNotFound.trimmed());
    list_->stop(kUsb);
    QTRY_COMPARE_WITH_TIMEOUT(relays_->relayCount(), 0, kDeadlineMs);
}

void TestDeviceList::wifiSwitchTellsOnce()
{
    props_[kUsb] = QStringList{FakeAdbRunner::getprop("Pixel 7", "P1")};
    plugAndPrepare({kUsb});
    const QString refused = QStringLiteral("failed to connect to '127.0.0.2:5555': Connection refused");
    connectAnswers_ = QStringList{refused, refused, refused, QStringLiteral("connected to 127.0.0.2:5555")};
    QSignalSpy problems(list_.get(), &DeviceList::problem);
    list_->switchToWifi(kUsb);
    QTRY_COMPARE_WITH_TIMEOUT(adb_->texts(AdbRunner::Connect).size(), 4, kDeadlineMs);
    QTRY_COMPARE_WITH_TIMEOUT(role(kUsb, DeviceList::ProblemRole).toInt(), int(Problem::NO_PROBLEM), kDeadlineMs);
    QCOMPARE(adb_->texts(AdbRunner::Tcpip), QStringList{"Tcpip emulator-5554 5555"});
    QCOMPARE(problems.count(), 1);
    QCOMPARE(problems.at(0).at(1).value<Problem::Kind>(), Problem::WIFI_WAITING);
    QCOMPARE(problems.at(0).at(0).toString(), kUsb);

    // Past the window a refusal is the end of it.
    connectAnswers_ = QStringList{refused, refused};
    list_->switchToWifi(kUsb);
    QTRY_COMPARE_WITH_TIMEOUT(problems.count(), 2, kDeadlineMs);
    now_ += DeviceList::kWifiWindowMs;
    QTRY_COMPARE_WITH_TIMEOUT(problems.count(), 3, kDeadlineMs);
    QCOMPARE(problems.at(2).at(1).value<Problem::Kind>(), Problem::CONNECT_FAILED);
    QCOMPARE(role(kUsb, DeviceList::ProblemRole).toInt(), int(Problem::CONNECT_FAILED));
}

void TestDeviceList::awayIsItsOwnFlag()
{
    props_[kUsb] = QStringList{FakeAdbRunner::getprop("Pixel 7", "P1")};
    plugAndPrepare({kUsb});
    QVERIFY(list_->start(kUsb));
    QSignalSpy changed(list_.get(), &QAbstractItemModel::dataChanged);
    listed_.clear();
    poll();
    QCOMPARE(list_->rowCount(), 1);
    QCOMPARE(role(kUsb, DeviceList::AwayRole).toBool(), true);
    QCOMPARE(role(kUsb, DeviceList::DeviceStateRole).toInt(), int(DeviceState::DEVICE));
    QCOMPARE(role(kUsb, DeviceList::StreamStateRole).toInt(), int(StreamState::DISCONNECTED));
    QCOMPARE(role(kUsb, DeviceList::NameRole).toString(), QStringLiteral("Pixel 7"));
    QVERIFY(!changed.isEmpty());
    // Back: prepared again, and the stream resumes once the phone has answered.
    listed_ << kUsb + "\tdevice";
    poll();
    QCOMPARE(role(kUsb, DeviceList::AwayRole).toBool(), false);
    QTRY_COMPARE_WITH_TIMEOUT(role(kUsb, DeviceList::StreamStateRole).toInt(), int(StreamState::WAITING),
                              kDeadlineMs);
    QCOMPARE(adb_->texts(AdbRunner::Push).size(), 2);
    // Stop while away: the row goes with the stream.
    listed_.clear();
    poll();
    QCOMPARE(role(kUsb, DeviceList::AwayRole).toBool(), true);
    list_->stop(kUsb);
    QCOMPARE(list_->rowCount(), 0);
}

void TestDeviceList::offersFollowTheProblem_data()
{
    QTest::addColumn<int>("told");
    QTest::addColumn<int>("fetched"); // what a download brought; NO_PROBLEM for none
    QTest::addColumn<bool>("serverOffer");
    QTest::addColumn<bool>("soundOffer");
    QTest::addColumn<int>("problemAfter");
    QTest::newRow("server missing") << int(Problem::SERVER_MISSING) << int(Problem::NO_PROBLEM) << true << false
                                    << int(Problem::SERVER_MISSING);
    QTest::newRow("server of another version") << int(Problem::SERVER_VERSION) << int(Problem::NO_PROBLEM) << true
                                               << false << int(Problem::SERVER_VERSION);
    QTest::newRow("sound app missing") << int(Problem::SOUND_APP_MISSING) << int(Problem::NO_PROBLEM) << false
                                       << true << int(Problem::SOUND_APP_MISSING);
    QTest::newRow("another problem offers nothing") << int(Problem::PUSH_FAILED) << int(Problem::NO_PROBLEM)
                                                    << false << false << int(Problem::PUSH_FAILED);
    QTest::newRow("the server downloaded") << int(Problem::SERVER_MISSING) << int(Problem::SERVER_MISSING) << false
                                           << false << int(Problem::NO_PROBLEM);
    QTest::newRow("the sound app downloaded: the server's offer stays")
        << int(Problem::SERVER_MISSING) << int(Problem::SOUND_APP_MISSING) << true << false
        << int(Problem::SERVER_MISSING);
    QTest::newRow("the sound app downloaded") << int(Problem::SOUND_APP_MISSING) << int(Problem::SOUND_APP_MISSING)
                                              << false << false << int(Problem::NO_PROBLEM);
}

void TestDeviceList::offersFollowTheProblem()
{
    QFETCH(int, told);
    QFETCH(int, fetched);
    listed_ << kUsb + "\tunauthorized";
    poll();
    list_->setNotice(kUsb, told, QStringLiteral("detail"));
    if (fetched != Problem::NO_PROBLEM)
        list_->fileFetched(fetched);
    QTEST(role(kUsb, DeviceList::OfferServerFileRole).toBool(), "serverOffer");
    QTEST(role(kUsb, DeviceList::OfferSoundAppRole).toBool(), "soundOffer");
    QTEST(role(kUsb, DeviceList::ProblemRole).toInt(), "problemAfter");
}

void TestDeviceList::noticeByThePhonesOwnSerial()
{
    props_[kUsb] = QStringList{FakeAdbRunner::getprop("Pixel 7", "P1")};
    props_[kUsbB] = QStringList{FakeAdbRunner::getprop("Pixel 8", "P2")};
    plugAndPrepare({kUsb, kUsbB});
    // The broadcaster's answers name the phone by its own serial.
    list_->setNotice(QStringLiteral("P2"), Problem::OBS_FAILED, QStringLiteral("wrong password"));
    QCOMPARE(role(kUsbB, DeviceList::ProblemRole).toInt(), int(Problem::OBS_FAILED));
    QCOMPARE(role(kUsbB, DeviceList::ProblemDetailRole).toString(), QStringLiteral("wrong password"));
    QCOMPARE(role(kUsb, DeviceList::ProblemRole).toInt(), int(Problem::NO_PROBLEM));
    list_->setNotice(QStringLiteral("P2"), Problem::NO_PROBLEM, QString());
    QCOMPARE(role(kUsbB, DeviceList::ProblemRole).toInt(), int(Problem::NO_PROBLEM));
    QCOMPARE(role(kUsbB, DeviceList::ProblemDetailRole).toString(), QString());
}

QTEST_MAIN(TestDeviceList)

#include "tst_devicelist.moc"
