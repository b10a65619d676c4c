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

// Upper bound for the QTRY waits in this file. Such a wait ends as soon as its condition holds, so
// a large value costs time in a failing run and none in a passing one.
constexpr int kDeadlineMs = 20000;
const QString kUsb = QStringLiteral("emulator-5554");
const QString kUsbB = QStringLiteral("emulator-5556");
// The host is the one that init()'s Address answer gives, and the port is the one that
// wifiSwitchTellsOnce() expects in "Tcpip emulator-5554 5555". The host:port form is what makes
// listingsToRows() expect DeviceList::WIFI-style handling, where the emulator names count as USB.
const QString kWifi = QStringLiteral("127.0.0.2:5555");
const QString kUsbC = QStringLiteral("emulator-5558");

// The 3.0.2 server's listing of a phone with a back, a front and an external camera.
const QString kThreeCameras = QStringLiteral("[server] INFO: List of cameras:\n"
                                             "    --camera-id=0    (back, 4000x3000, fps=[15, 30, 60])\n"
                                             "        - 3840x2160\n"
                                             "        - 1920x1080\n"
                                             "        - 1280x720\n"
                                             "    --camera-id=1    (front, 3264x2448, fps=[15, 24])\n"
                                             "        - 1920x1080\n"
                                             "        - 640x480\n"
                                             "    --camera-id=5    (external, 1920x1080, fps=[30])\n"
                                             "        - 1280x720\n");
// What a phone lists once its back and external cameras are gone. Tests swap it in for
// kThreeCameras and then expect the sources to shrink from screen, back, front, camera:5 to
// screen, front.
const QString kFrontOnly = QStringLiteral("[server] INFO: List of cameras:\n"
                                          "    --camera-id=1    (front, 3264x2448, fps=[30])\n"
                                          "        - 1920x1080\n");
// The resolution setting 1920 (index 4) at 30 fps.
const QString kFullHd = QStringLiteral(R"({"bitRate":8000000,"maxSizeIndex":4,"maxFps":30})");

// Turns the value of SourcesRole into plain keys, so that a test can compare the sources and their
// order with a list of strings. An invalid QVariant, which role() returns for a missing row, gives
// an empty list.
QStringList keysOf(const QVariant &sources)
{
    QStringList keys;
    for (const QVariant &source : sources.toList())
        keys << source.value<VideoSource>().key();
    return keys;
}

// Unpacks the value of StreamsRole into a copy. The copy does not follow the model, so a test has
// to read the role again after a start or a stop. A missing row gives an empty list, the same as a
// row without streams.
QList<StreamView> viewsOf(const QVariant &streams)
{
    QList<StreamView> views;
    for (const QVariant &stream : streams.toList())
        views << stream.value<StreamView>();
    return views;
}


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
    void cameraOfferFollowsTheListing_data();
    void cameraOfferFollowsTheListing();
    void screenAndCameraAtOnce();
    void oneCameraAtATime();
    void poolCountsServersNotPhones();
    void choiceIsRememberedAcrossARestart();
    void cameraFailureReachesTheRow_data();
    void cameraFailureReachesTheRow();

private:
    // Polls once and waits until the listing is applied.
    void poll();
    // Plugs the phones in and waits until each has answered and its copy is done.
    void plugAndPrepare(const QStringList &serials);
    QVariant role(const QString &serial, DeviceList::Role role) const;
    void writeServerFile(const QByteArray &content);
    void stopAndSettle(const QString &serial);
    // Plugs in phone `serial` ("P<n>") on Android 13 listing `cameras`, and waits for its list.
    void plugCameraPhone(const QString &serial, const QString &phone, const QString &cameras = kThreeCameras);
    // The command line of the running server whose line contains `option`.
    QString serverLine(const QString &option) const;
    // A new PhoneStreams and DeviceList over the same files, as after a restart.
    void restart();

    QStringList listed_;                  // "adb devices" lines
    QHash<QString, QStringList> props_;   // per serial, the answers to its property queries in turn
    // Answers to Connect tasks, used up one per call. Once the list is empty a Connect gets an
    // empty answer, so a test puts in as many as the attempts it wants to steer.
    QStringList connectAnswers_;
    QHash<QString, QString> cameras_;     // per serial, its server's camera listing
    bool holdCameras_ = false;            // the listing waits for answer()
    // The time that the list reads through setClock(), in milliseconds. It moves when a test adds
    // to it, so kExitCheckMs and kWifiWindowMs can pass without waiting for them.
    qint64 now_ = 0;
    // The order of these members matters: they are destroyed from the last to the first, so the
    // model's tester goes before the list, and the list before the adb, streams and server file it
    // was built on. cleanup() follows the same order by hand.
    std::unique_ptr<QTemporaryDir> programDir_;
    std::unique_ptr<FakeAdbRunner> adb_;
    std::unique_ptr<FlvUtils> relays_;
    std::unique_ptr<PhoneStreams> streams_;
    std::unique_ptr<ServerFile> serverFile_;
    std::unique_ptr<DeviceList> list_;
    std::unique_ptr<QAbstractItemModelTester> tester_;
};

// The names are part of the path that QStandardPaths gives for AppDataLocation, so they are set
// once here, before init() asks for that path and before a PhoneStreams is built.
void TestDeviceList::initTestCase()
{
    QCoreApplication::setOrganizationName("Orvale");
    QCoreApplication::setApplicationName("Tavimo");
}

// Builds everything anew, from the bottom up: the server file exists before ServerFile is built on
// its folder, and the adb can answer before the list is there to ask it.
void TestDeviceList::init()
{
    // A file in the application's data folder outlives the test that wrote it. It is removed
    // before the new PhoneStreams is built, so that a test does not begin with what an earlier one
    // left there.
    QFile::remove(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/streams.ini");
    listed_.clear();
    props_.clear();
    connectAnswers_.clear();
    cameras_.clear();
    holdCameras_ = false;
    now_ = 0;
    // The folder of the previous test is deleted here, when its QTemporaryDir is replaced;
    // cleanup() leaves it in place.
    programDir_ = std::make_unique<QTemporaryDir>();
    writeServerFile("first server");
    adb_ = std::make_unique<FakeAdbRunner>();
    // Stands for the phones and the adb program. It captures the test object and not copies of the
    // fields, so a change to listed_ or props_ in the middle of a test shows in the answers given
    // after it.
    adb_->reply = [this](const FakeAdbRunner::Call &call) {
        FakeAdbRunner::Reply reply;
        switch (call.task) {
        case AdbRunner::Devices: reply.output = FakeAdbRunner::listing(listed_); break;
        case AdbRunner::Properties: {
            QStringList &answers = props_[call.serial];
            // Answers are taken off the front until one is left, and that one is then repeated.
            // With {"", "", good}, the first two queries get empty answers, and the third and
            // later ones get the good one. A serial without answers gets an empty string, as
            // value(0) on an empty list is valid.
            const QString answer = answers.size() > 1 ? answers.takeFirst() : answers.value(0);
            // The prefix picks the channel: "error: closed" arrives as adb's error output, while
            // an empty string arrives as a normal answer with nothing in it.
            // failedNameQueryIsRetried() needs both kinds.
            if (answer.startsWith(QLatin1String("error:")))
                reply.errorOutput = answer;
            else
                reply.output = answer;
            break;
        }
        case AdbRunner::Push: reply.output = QStringLiteral("scrcpy-server: 1 file pushed, 0 skipped."); break;
        case AdbRunner::Address: reply.output = QStringLiteral("wlan0 Link\n inet addr:127.0.0.2  Bcast"); break;
        case AdbRunner::Connect: reply.output = connectAnswers_.isEmpty() ? QString() : connectAnswers_.takeFirst(); break;
        case AdbRunner::Cameras:
            reply.answered = !holdCameras_;
            reply.output = cameras_.value(call.serial);
            break;
        // Tasks not named above, such as Copy and Tcpip, get a default Reply: answered, with no
        // output and no error.
        default: break;
        }
        return reply;
    };
    relays_ = std::make_unique<FlvUtils>();
    streams_ = std::make_unique<PhoneStreams>(*relays_);
    serverFile_ = std::make_unique<ServerFile>(nullptr, programDir_->path(), programDir_->path() + "/data");
    list_ = std::make_unique<DeviceList>(*adb_, *streams_, *serverFile_);
    // Size index 1 differs from the index 4 of kFullHd on purpose of the checks: a test that
    // compares sizes, such as screenAndCameraAtOnce(), has to set kFullHd itself before it starts
    // a stream.
    list_->setBootConfig([] { return QStringLiteral(R"({"bitRate":8000000,"maxSizeIndex":1,"maxFps":30})"); });
    list_->setClock([this] { return now_; });
    // Watches the list's signals from here on and reports a breach of the model rules, such as a
    // row count that does not match the rows announced, as a failure of the running test. It
    // points at the list, so it is made after it and has to go before it.
    tester_ = std::make_unique<QAbstractItemModelTester>(list_.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
}

// Takes the objects down from the top. The relays end through the event loop after the streams are
// gone, so their count is waited for before FlvUtils itself is destroyed; a relay that does not
// end shows up here as a failure. The null check covers a run in which init() did not get as far
// as building them.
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

// Truncates, so the file holds exactly `content` afterwards and its checksum changes with it. The
// QFile closes, and so flushes, when the function returns; a caller may read the file at once.
void TestDeviceList::writeServerFile(const QByteArray &content)
{
    QFile file(programDir_->filePath(ServerFile::FileName));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// The spy is set up before the poll so that an early answer is not missed. The count is compared
// before the event loop turns, which proves that poll() asked adb for one listing right away and
// not later from a timer.
void TestDeviceList::poll()
{
    const int before = adb_->texts(AdbRunner::Devices).size();
    QSignalSpy done(adb_.get(), &AdbRunner::finished);
    list_->poll();
    QCOMPARE(adb_->texts(AdbRunner::Devices).size(), before + 1);
    QTRY_VERIFY_WITH_TIMEOUT(!done.isEmpty(), kDeadlineMs);
}

// Finds the row by serial on each call, so it stays right when rows come and go. For a serial
// without a row it returns an invalid QVariant, which reads as 0, false or an empty string; where
// a test expects such a value, the row count or another role has to show that the row is there.
QVariant TestDeviceList::role(const QString &serial, DeviceList::Role role) const
{
    for (int i = 0; i < list_->rowCount(); ++i) {
        const QModelIndex index = list_->index(i);
        if (index.data(DeviceList::SerialRole).toString() == serial)
            return index.data(role);
    }
    return QVariant();
}

// Adds to listed_ and does not replace it, so phones can be plugged in one after the other. The
// property answers have to be in props_ beforehand, because the wait for `named` runs out without
// a good one. Both waits are needed: start() refuses a phone that has not answered yet as well as
// one whose copy is not done.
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

// stop() ends the stream of the source chosen on the row, not the phone's other streams. The wait
// is for the relays of every phone, so a test with several streams first ends the others with
// stopStream(), or the count does not reach 0.
void TestDeviceList::stopAndSettle(const QString &serial)
{
    list_->stop(serial);
    QTRY_COMPARE_WITH_TIMEOUT(relays_->relayCount(), 0, kDeadlineMs);
}

void TestDeviceList::listingsToRows()
{
    props_[kUsb] = QStringList{FakeAdbRunner::getprop("Pixel 7", "TAVSIM000001")};
    // The same own serial under two adb serials is what makes the network connection a twin of the
    // USB one later in this test.
    props_[kWifi] = QStringList{FakeAdbRunner::getprop("Pixel 7", "TAVSIM000001")};
    listed_ = QStringList{kUsb + "\tdevice", kUsbB + "\tunauthorized"};
    QSignalSpy count(list_.get(), &DeviceList::countChanged);
    poll();
    QCOMPARE(list_->rowCount(), 2);
    // Two new rows in one listing are told with one countChanged.
    QCOMPARE(count.count(), 1);
    QCOMPARE(role(kUsbB, DeviceList::DeviceStateRole).toInt(), int(DeviceState::UNAUTHORIZED));
    // The ready phone is prepared: the copy, then the property query; the other is not. Its
    // cameras may be asked for already (checked below): the answers come as fast as the event
    // loop turns.
    const QString cameras = QStringLiteral("Cameras emulator-5554 /data/local/tmp/tavimo.jar");
    // mid(1) drops the "Devices" call of the poll. The Cameras call is taken out because it may or
    // may not be there yet, which leaves three calls whose order is fixed and can be compared
    // exactly.
    QStringList prepared = adb_->texts().mid(1);
    prepared.removeOne(cameras);
    QCOMPARE(prepared, (QStringList{
                                       "Push emulator-5554 " + programDir_->filePath("scrcpy-server")
                                           + " /data/local/tmp/tavimo_src.jar",
                                       "Copy emulator-5554 /data/local/tmp/tavimo_src.jar /data/local/tmp/tavimo.jar",
                                       "Properties emulator-5554"}));
    // Android 13: once named, its cameras are listed with the copied server.
    QTRY_COMPARE_WITH_TIMEOUT(adb_->texts(AdbRunner::Cameras), QStringList{cameras}, kDeadlineMs);
    QTRY_COMPARE_WITH_TIMEOUT(role(kUsb, DeviceList::NameRole).toString(), QStringLiteral("Pixel 7"), kDeadlineMs);
    QCOMPARE(role(kUsb, DeviceList::PhoneRole).toString(), QStringLiteral("TAVSIM000001"));
    QCOMPARE(role(kUsb, DeviceList::AndroidVersionRole).toString(), QStringLiteral("13"));
    QCOMPARE(role(kUsb, DeviceList::ConnectionRole).toInt(), int(Device::USB));

    // The user allows the computer on B; A gets a Wi-Fi twin.
    listed_ = QStringList{kUsb + "\tdevice", kUsbB + "\tdevice", kWifi + "\tdevice"};
    // B needs its property answer from here on: while it was unauthorized it was not asked.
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
    // No stream runs on these phones, so their rows leave with the listing. A phone with a stream
    // keeps its row, as awayIsItsOwnFlag() shows.
    listed_.clear();
    poll();
    QCOMPARE(list_->rowCount(), 0);
}

void TestDeviceList::aRowChangeIsThatRowOnly()
{
    props_[kUsb] = QStringList{FakeAdbRunner::getprop("Pixel 7", "TAVSIM000001")};
    // The single entry is repeated, so B's queries go on failing and its row stays without a name
    // until the test replaces the answer below.
    props_[kUsbB] = QStringList{QStringLiteral("error: closed")};
    plugAndPrepare({kUsb});
    listed_ << kUsbB + "\tdevice";
    QSignalSpy changed(list_.get(), &QAbstractItemModel::dataChanged);
    QSignalSpy reset(list_.get(), &QAbstractItemModel::modelReset);
    QSignalSpy removed(list_.get(), &QAbstractItemModel::rowsRemoved);
    poll();
    QCOMPARE(list_->rowCount(), 2);
    // Drops what the arrival of B caused, so that the loop below judges just the changes that come
    // with its name.
    changed.clear();
    props_[kUsbB] = QStringList{FakeAdbRunner::getprop("Pixel 8", "TAVSIM000002")};
    QTRY_COMPARE_WITH_TIMEOUT(role(kUsbB, DeviceList::NameRole).toString(), QStringLiteral("Pixel 8"), kDeadlineMs);
    QVERIFY(!changed.isEmpty());
    // Arguments 0 and 1 of dataChanged are the first and last changed index. Both have to be row
    // 1: a range from 0 to 1 would make a view redraw the first phone as well.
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
    // The code belongs to the phone's own serial and not to the adb serial, so it is the same over
    // USB and Wi-Fi.
    QCOMPARE(role(kUsb, DeviceList::CodeRole).toString(), streams_->code("TAVSIM000001"));
    // The phone answered Android 13: the server is asked for the playback it keeps playing.
    const QStringList servers = adb_->texts(AdbRunner::Server);
    QCOMPARE(servers.size(), 1);
    QVERIFY2(servers.at(0).contains(serversound::arguments(serversound::Source::Playback).join(' ')),
             qPrintable(servers.at(0)));
    // Both spies have been open since before B was listed, so this covers its arrival, its late
    // name and the start of a stream.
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
    // The arguments of problem() are the serial, the kind and the detail text, in this order; the
    // tests below read them as at(0), at(1) and at(2).
    QSignalSpy problems(list_.get(), &DeviceList::problem);
    listed_ << kUsb + "\tdevice";
    poll();
    // Start before the answer: the user hears why, and nothing starts.
    QVERIFY(!list_->start(kUsb));
    QCOMPARE(problems.last().at(1).value<Problem::Kind>(), Problem::STAGING);
    QTRY_VERIFY_WITH_TIMEOUT(list_->device(kUsb)->named, kDeadlineMs);
    // One query per prepared answer, 2 in the first data row and 3 in the second: the failed ones
    // were repeated, and none followed the good one.
    QCOMPARE(adb_->texts(AdbRunner::Properties).size(), answers.size());
    QCOMPARE(role(kUsb, DeviceList::NameRole).toString(), QStringLiteral("Pixel 7"));
    QVERIFY(list_->start(kUsb));
    QCOMPARE(adb_->runningServers(), 1);
    stopAndSettle(kUsb);
}

// The property answer holds an empty serial. The adb serial then takes its place both in PhoneRole
// and as the key of the stream's code; with an empty key, two such phones would share one code.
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
    // The refused Start has itself begun the new copy: the second Push is there before the event
    // loop turns. The user has to press Start again once it is done.
    QCOMPARE(problems.last().at(1).value<Problem::Kind>(), Problem::STAGING);
    QCOMPARE(adb_->texts(AdbRunner::Push).size(), 2);
    // Compared with the checksum of the file on disk, worked out here, and not with the one
    // serverFile_ holds, so the check does not lean on the object under test having noticed the
    // change.
    QTRY_VERIFY_WITH_TIMEOUT(staging::isCopied(list_->launcher().stageOf(kUsb), ServerFile::sha256Of(
                                 programDir_->filePath("scrcpy-server"))), kDeadlineMs);
    QVERIFY(list_->start(kUsb));
    QCOMPARE(adb_->texts(AdbRunner::Push).size(), 2);
    stopAndSettle(kUsb);
}

// In the first row the detail has to be the ERROR line, although a warning comes before it. In the
// second the line tells of a version mismatch, which gets its own kind and the offer of another
// server file.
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
    // Opened after the start, so the count below is that of the exit alone.
    QSignalSpy problems(list_.get(), &DeviceList::problem);
    QVERIFY(adb_->exitServer(kUsb, errorOutput));
    // No poll in between: the phone is still listed, so the server failed.
    QCOMPARE(problems.count(), 1);
    QCOMPARE(problems.at(0).at(1).value<Problem::Kind>(), kind);
    QTEST(problems.at(0).at(2).toString(), "detail");
    QCOMPARE(role(kUsb, DeviceList::StreamStateRole).toInt(), int(StreamState::IDLE));
    QCOMPARE(role(kUsb, DeviceList::ProblemRole).toInt(), int(kind));
    QTEST(role(kUsb, DeviceList::OfferServerFileRole).toBool(), "offersFile");
    // The test does not call stop(): the failure itself has to give up the stream's relay.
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
    // Taken before the exit, so that "polls + 1" stands for the one extra listing that the exit
    // brings about.
    const int polls = adb_->texts(AdbRunner::Devices).size();
    if (!stillListed)
        listed_.clear();
    // This text has no "[server] ERROR:" line, unlike those in failingServerIsToldAtOnce(). A
    // phone that was unplugged can end its server in such a way too, so the listing decides: still
    // listed means SERVER_EXITED, gone means DISCONNECTED with no problem told.
    const QString classNotFound = QStringLiteral(
        "Exception in thread \"main\" java.lang.ClassNotFoundException: Didn't find class\n");
    QVERIFY(adb_->exitServer(kUsb, classNotFound));
    // Moved after the exit, so that the whole delay lies between the exit and the time the list
    // reads next.
    now_ += DeviceList::kExitCheckMs;
    // The poll comes by itself, long before the next regular one.
    QTRY_COMPARE_WITH_TIMEOUT(adb_->texts(AdbRunner::Devices).size(), polls + 1, kDeadlineMs);
    QFETCH(int, state);
    QTRY_COMPARE_WITH_TIMEOUT(role(kUsb, DeviceList::StreamStateRole).toInt(), state, kDeadlineMs);
    QStringList told;
    // Names instead of numbers make a failed comparison readable. With the phone gone the list has
    // to stay empty.
    for (const QList<QVariant> &problem : problems)
        told << QString::fromLatin1(QMetaEnum::fromType<Problem::Kind>().valueToKey(problem.at(1).toInt()));
    QTEST(told, "told");
    if (stillListed)
        QCOMPARE(problems.at(0).at(2).toString(), classNotFound.trimmed());
    // In the row where the phone is gone the stream is kept as DISCONNECTED, so it has to be
    // stopped before the relays can be expected to end.
    list_->stop(kUsb);
    QTRY_COMPARE_WITH_TIMEOUT(relays_->relayCount(), 0, kDeadlineMs);
}

void TestDeviceList::wifiSwitchTellsOnce()
{
    props_[kUsb] = QStringList{FakeAdbRunner::getprop("Pixel 7", "P1")};
    plugAndPrepare({kUsb});
    const QString refused = QStringLiteral("failed to connect to '127.0.0.2:5555': Connection refused");
    // Three refusals and then a success make four Connect calls. The notice WIFI_WAITING comes
    // with the first refusal and is not repeated for the other two, hence one problem in all, and
    // the success clears it from the row.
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
    // The first refusal of this second switch came inside the window and brought the count to 2.
    // The clock now jumps past the window before the next refusal is handled, so that one ends the
    // attempt with CONNECT_FAILED, the third problem.
    now_ += DeviceList::kWifiWindowMs;
    QTRY_COMPARE_WITH_TIMEOUT(problems.count(), 3, kDeadlineMs);
    QCOMPARE(problems.at(2).at(1).value<Problem::Kind>(), Problem::CONNECT_FAILED);
    QCOMPARE(role(kUsb, DeviceList::ProblemRole).toInt(), int(Problem::CONNECT_FAILED));
}

// A phone with a stream keeps its row when it leaves the listing. The device state stays DEVICE
// and the name stays too; AwayRole and the stream state carry the absence, so a view must not read
// it from DeviceStateRole.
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
    // The server file did not change, yet it was pushed a second time: a copy made before the
    // phone went away does not count after it is back.
    QCOMPARE(adb_->texts(AdbRunner::Push).size(), 2);
    // Stop while away: the row goes with the stream.
    listed_.clear();
    poll();
    QCOMPARE(role(kUsb, DeviceList::AwayRole).toBool(), true);
    list_->stop(kUsb);
    // Checked without a poll: stop() removes the row itself.
    QCOMPARE(list_->rowCount(), 0);
}

// `fetched` names a missing file by its problem kind. A download clears a notice of the same kind,
// while a notice about the other file stays together with its offer.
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
    // An unauthorized phone has a row but is neither asked nor sent a copy, so the notice set
    // below is the one thing that decides its problem and offers.
    listed_ << kUsb + "\tunauthorized";
    poll();
    list_->setNotice(kUsb, told, QStringLiteral("detail"));
    if (fetched != Problem::NO_PROBLEM)
        list_->fileFetched(fetched);
    QTEST(role(kUsb, DeviceList::OfferServerFileRole).toBool(), "serverOffer");
    QTEST(role(kUsb, DeviceList::OfferSoundAppRole).toBool(), "soundOffer");
    QTEST(role(kUsb, DeviceList::ProblemRole).toInt(), "problemAfter");
}

// setNotice() takes either serial: offersFollowTheProblem() passes the adb serial, this test the
// phone's own. NO_PROBLEM clears the kind and the detail.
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


// Both answers are set before the phone is listed, because its cameras are asked for as soon as it
// is named. The last wait needs the listing to be answered, so this does not work while
// holdCameras_ is set; a test that holds the listing calls plugAndPrepare() directly.
void TestDeviceList::plugCameraPhone(const QString &serial, const QString &phone, const QString &cameras)
{
    props_[serial] = QStringList{FakeAdbRunner::getprop("Pixel 7", phone, "33")};
    cameras_[serial] = cameras;
    plugAndPrepare({serial});
    QTRY_VERIFY_WITH_TIMEOUT(role(serial, DeviceList::CameraOfferRole).toInt() != int(CameraOffer::UNKNOWN),
                             kDeadlineMs);
}

// Looks through the Server calls recorded so far and returns the first match, so after a stop and
// a new start the older line is found. The option has to equal a whole word: "max_size=1920" does
// not match "max_size=19200". No match gives an empty string.
QString TestDeviceList::serverLine(const QString &option) const
{
    for (const QString &line : adb_->texts(AdbRunner::Server)) {
        if (line.split(' ').contains(option))
            return line;
    }
    return QString();
}

void TestDeviceList::restart()
{
    tester_.reset();
    list_.reset();
    streams_.reset();
    QTRY_COMPARE_WITH_TIMEOUT(relays_->relayCount(), 0, kDeadlineMs);
    streams_ = std::make_unique<PhoneStreams>(*relays_);
    list_ = std::make_unique<DeviceList>(*adb_, *streams_, *serverFile_);
    list_->setBootConfig([] { return kFullHd; });
    list_->setClock([this] { return now_; });
    tester_ = std::make_unique<QAbstractItemModelTester>(list_.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
}

// A camera with a facing is known as "back" or "front", the external one by its id, "camera:5".
// "(none)" and "(access denied)" are answers and get offers of their own, while text without a
// listing is NOT_LISTED. The Android 11 row has a good listing on purpose: it must have no effect.
void TestDeviceList::cameraOfferFollowsTheListing_data()
{
    QTest::addColumn<QString>("sdk");
    QTest::addColumn<QString>("listing");
    QTest::addColumn<int>("offer");
    QTest::addColumn<QStringList>("sources");
    QTest::newRow("back, front and external") << "33" << kThreeCameras << int(CameraOffer::LISTED)
                                              << QStringList{"screen", "back", "front", "camera:5"};
    QTest::newRow("Android 12 without cameras")
        << "31" << "[server] INFO: List of cameras:\n    (none)\n" << int(CameraOffer::NO_CAMERA) << QStringList{"screen"};
    QTest::newRow("camera service refuses") << "34" << "[server] INFO: List of cameras:\n    (access denied)\n"
                                            << int(CameraOffer::ACCESS_DENIED) << QStringList{"screen"};
    QTest::newRow("listing failed") << "33" << "Aborted\n" << int(CameraOffer::NOT_LISTED) << QStringList{"screen"};
    // Android 11: the server cannot record a camera, so it is not even asked.
    QTest::newRow("Android 11") << "30" << kThreeCameras << int(CameraOffer::NEEDS_ANDROID_12) << QStringList{"screen"};
}

void TestDeviceList::cameraOfferFollowsTheListing()
{
    QFETCH(QString, sdk);
    QFETCH(QString, listing);
    QFETCH(int, offer);
    props_[kUsb] = QStringList{FakeAdbRunner::getprop("Pixel 7", "P1", sdk)};
    cameras_[kUsb] = listing;
    plugAndPrepare({kUsb});
    QTRY_COMPARE_WITH_TIMEOUT(role(kUsb, DeviceList::CameraOfferRole).toInt(), offer, kDeadlineMs);
    QTEST(keysOf(role(kUsb, DeviceList::SourcesRole)), "sources");
    const QStringList texts = adb_->texts();
    // The position of the listing among the recorded calls, or -1 when the phone was not asked.
    const int listed = texts.indexOf("Cameras emulator-5554 /data/local/tmp/tavimo.jar");
    if (offer == int(CameraOffer::NEEDS_ANDROID_12)) {
        QCOMPARE(listed, -1);
        // A camera chosen on such a phone is not what Start streams.
        list_->chooseSource(kUsb, VideoSource::byKind(VideoSource::BACK_CAMERA));
        QCOMPARE(role(kUsb, DeviceList::SourceRole).value<VideoSource>(), VideoSource::screen());
        return;
    }
    // The listing runs the server copied before it.
    QVERIFY(listed > texts.indexOf("Copy emulator-5554 /data/local/tmp/tavimo_src.jar /data/local/tmp/tavimo.jar"));
    QCOMPARE(adb_->texts(AdbRunner::Cameras).size(), 1);
}

void TestDeviceList::screenAndCameraAtOnce()
{
    list_->setBootConfig([] { return kFullHd; });
    plugCameraPhone(kUsb, "P1");
    QVERIFY(list_->start(kUsb));
    // Choosing a source starts nothing and leaves the screen's stream running; it changes which
    // stream the row shows and which one start() and stop() act on.
    list_->chooseSource(kUsb, VideoSource::byKind(VideoSource::BACK_CAMERA));
    QCOMPARE(role(kUsb, DeviceList::SourceRole).value<VideoSource>(), VideoSource::byKind(VideoSource::BACK_CAMERA));
    // The row shows the chosen source's stream: the camera has none yet.
    QCOMPARE(role(kUsb, DeviceList::StreamStateRole).toInt(), int(StreamState::IDLE));
    QVERIFY(list_->start(kUsb));
    QCOMPARE(adb_->runningServers(), 2);

    // Each stream's own command line: the camera at a size it declares, without max_size, and
    // the microphone for its sound; the screen as before.
    const QString camera = serverLine("video_source=camera");
    // The setting allows 1920, and of the back camera's sizes 3840x2160, 1920x1080 and 1280x720
    // the second fits it exactly. The 30 fps of the setting are among the camera's [15, 30, 60].
    for (const QString &option : QStringList{"camera_facing=back", "camera_size=1920x1080", "camera_fps=30", "audio_source=mic"})
        QVERIFY2(camera.split(' ').contains(option), qPrintable(camera));
    QVERIFY2(!camera.contains("max_size"), qPrintable(camera));
    const QString screen = serverLine("max_size=1920");
    QVERIFY2(screen.split(' ').contains("audio_source=playback") && !screen.contains("camera"), qPrintable(screen));

    const QList<StreamView> streams = viewsOf(role(kUsb, DeviceList::StreamsRole));
    QCOMPARE(streams.size(), 2);
    // The screen's stream is keyed by the phone's serial alone, a camera's by the serial, "#" and
    // the source. Codes are stored under these keys, so the two streams have different ones.
    QCOMPARE(streams.at(0).key, QStringLiteral("P1"));
    QCOMPARE(streams.at(0).source, VideoSource::screen());
    QCOMPARE(streams.at(1).key, QStringLiteral("P1#back"));
    QCOMPARE(streams.at(1).state, StreamState::WAITING);
    QVERIFY(!streams.at(0).code.isEmpty() && !streams.at(1).code.isEmpty());
    QVERIFY(streams.at(0).code != streams.at(1).code);
    QCOMPARE(role(kUsb, DeviceList::CodeRole).toString(), streams.at(1).code);
    QCOMPARE(streams.at(0).code, streams_->code("P1"));

    // Stop of one stream leaves the other running.
    list_->stopStream(kUsb, "P1");
    QCOMPARE(adb_->runningServers(), 1);
    QCOMPARE(viewsOf(role(kUsb, DeviceList::StreamsRole)).size(), 1);
    QCOMPARE(viewsOf(role(kUsb, DeviceList::StreamsRole)).at(0).key, QStringLiteral("P1#back"));
    // The row still shows the camera, which is the chosen source, so stopping the screen by its
    // key does not alter the row's stream state.
    QCOMPARE(role(kUsb, DeviceList::StreamStateRole).toInt(), int(StreamState::WAITING));
    stopAndSettle(kUsb);
    QCOMPARE(adb_->runningServers(), 0);
    QVERIFY(viewsOf(role(kUsb, DeviceList::StreamsRole)).isEmpty());
}

void TestDeviceList::oneCameraAtATime()
{
    plugCameraPhone(kUsb, "P1");
    list_->chooseSource(kUsb, VideoSource::byKind(VideoSource::BACK_CAMERA));
    QVERIFY(list_->start(kUsb));
    list_->chooseSource(kUsb, VideoSource::byKind(VideoSource::FRONT_CAMERA));
    QSignalSpy problems(list_.get(), &DeviceList::problem);
    // The refusal comes from start() itself: the problem is told and set on the row before it
    // returns, and the back camera's server goes on.
    QVERIFY(!list_->start(kUsb));
    QCOMPARE(problems.count(), 1);
    QCOMPARE(problems.at(0).at(1).value<Problem::Kind>(), Problem::ONE_CAMERA);
    QCOMPARE(role(kUsb, DeviceList::ProblemRole).toInt(), int(Problem::ONE_CAMERA));
    QCOMPARE(adb_->runningServers(), 1);
    // The screen may still join the camera.
    list_->chooseSource(kUsb, VideoSource::screen());
    QVERIFY(list_->start(kUsb));
    QCOMPARE(adb_->runningServers(), 2);
    // The chosen source is the screen by now, so stopAndSettle() would leave the camera running.
    // The camera is therefore ended by its key first.
    list_->stopStream(kUsb, "P1#back");
    stopAndSettle(kUsb);
}

// The places are filled by the screens of P1, P2 and P3 and the front camera of P1: four servers
// on three phones. A limit counted in phones would still have let the next one in.
void TestDeviceList::poolCountsServersNotPhones()
{
    plugCameraPhone(kUsb, "P1");
    plugCameraPhone(kUsbB, "P2");
    plugCameraPhone(kUsbC, "P3");
    QVERIFY(list_->start(kUsb));
    QVERIFY(list_->start(kUsbB));
    list_->chooseSource(kUsb, VideoSource::byKind(VideoSource::FRONT_CAMERA));
    QVERIFY(list_->start(kUsb));
    QVERIFY(list_->start(kUsbC));
    QCOMPARE(adb_->runningServers(), 4);
    // Three phones hold the four servers: a camera of the second is one too many.
    QSignalSpy problems(list_.get(), &DeviceList::problem);
    list_->chooseSource(kUsbB, VideoSource::byKind(VideoSource::BACK_CAMERA));
    QVERIFY(!list_->start(kUsbB));
    QCOMPARE(problems.last().at(1).value<Problem::Kind>(), Problem::POOL_BUSY);
    QCOMPARE(adb_->runningServers(), 4);
    // The camera's stop frees a place for it once its server has ended.
    list_->stop(kUsb);
    // The place is not free the moment stop() returns, so a Start right after it could still be
    // refused.
    QTRY_VERIFY_WITH_TIMEOUT(list_->launcher().poolFree(), kDeadlineMs);
    QVERIFY(list_->start(kUsbB));
    QCOMPARE(adb_->runningServers(), 4);
    // These three end the screens. The back camera of P2 is left, and it is the source chosen on
    // that row, so stopAndSettle(kUsbB) ends it and can then wait for the relays to reach 0.
    list_->stopStream(kUsb, "P1");
    list_->stopStream(kUsbB, "P2");
    list_->stopStream(kUsbC, "P3");
    stopAndSettle(kUsbB);
    QCOMPARE(adb_->runningServers(), 0);
}

void TestDeviceList::choiceIsRememberedAcrossARestart()
{
    plugCameraPhone(kUsb, "P1");
    list_->chooseSource(kUsb, VideoSource::byKind(VideoSource::BACK_CAMERA));
    QVERIFY(list_->start(kUsb));
    const QString code = role(kUsb, DeviceList::CodeRole).toString();
    stopAndSettle(kUsb);

    // After a restart the choice is back before the list is; the camera's code is kept.
    listed_.clear();
    holdCameras_ = true;
    restart();
    plugAndPrepare({kUsb});
    QTRY_COMPARE_WITH_TIMEOUT(adb_->texts(AdbRunner::Cameras).size(), 2, kDeadlineMs);
    // With the listing held back the offer is not known yet, and the row shows the stored choice
    // all the same. It must not fall back to the screen just because the list is late.
    QCOMPARE(role(kUsb, DeviceList::CameraOfferRole).toInt(), int(CameraOffer::UNKNOWN));
    QCOMPARE(role(kUsb, DeviceList::SourceRole).value<VideoSource>(), VideoSource::byKind(VideoSource::BACK_CAMERA));
    QVERIFY(adb_->answer(AdbRunner::Cameras, kUsb, kThreeCameras));
    QCOMPARE(role(kUsb, DeviceList::SourceRole).value<VideoSource>(), VideoSource::byKind(VideoSource::BACK_CAMERA));
    QVERIFY(list_->start(kUsb));
    QCOMPARE(role(kUsb, DeviceList::CodeRole).toString(), code);
    stopAndSettle(kUsb);

    // The phone's back camera went: the row offers the screen, the choice itself stays.
    listed_.clear();
    restart();
    plugAndPrepare({kUsb});
    QTRY_COMPARE_WITH_TIMEOUT(adb_->texts(AdbRunner::Cameras).size(), 3, kDeadlineMs);
    // holdCameras_ is still set, so this third listing waited for the answer as well.
    QVERIFY(adb_->answer(AdbRunner::Cameras, kUsb, kFrontOnly));
    QCOMPARE(role(kUsb, DeviceList::SourceRole).value<VideoSource>(), VideoSource::screen());
    QCOMPARE(keysOf(role(kUsb, DeviceList::SourcesRole)), (QStringList{"screen", "front"}));
    // The fallback to the screen is made for the row and is not written over the stored choice.
    QCOMPARE(streams_->chosenSource("P1"), VideoSource::byKind(VideoSource::BACK_CAMERA));
}

void TestDeviceList::cameraFailureReachesTheRow_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("errorOutput");
    QTest::addColumn<QString>("output");
    QTest::addColumn<Problem::Kind>("kind");
    QTest::newRow("the camera's id is gone")
        << "camera:5" << "[server] ERROR: Camera with id 5 not found\n" << kFrontOnly << Problem::CAMERA_NOT_FOUND;
    // The ERROR line names just a thread; what went wrong stands in the exception line after it,
    // so the first error line is not enough to tell this kind.
    QTest::newRow("no size the camera records at")
        << "back"
        << "[server] ERROR: Exception on thread Thread[video,5,main]\njava.io.IOException: Could not select camera size\n"
           "\tat com.genymobile.scrcpy.video.CameraCapture.init(CameraCapture.java:98)\n"
        << QString() << Problem::CAMERA_NO_SIZE;
    // Here a warning is all the server says, and it still has to be taken as the reason.
    QTest::newRow("another app took the camera")
        << "front" << "[server] WARN: Camera disconnected\n" << QString() << Problem::CAMERA_DISCONNECTED;
    QTest::newRow("the server refuses before Android 12")
        << "back" << "[server] ERROR: Camera mirroring is not supported before Android 12\n" << QString()
        << Problem::CAMERA_NEEDS_ANDROID_12;
    // Nothing said, no codec header: no camera faces that way (judged once a poll lists the phone).
    QTest::newRow("no camera of that facing") << "front" << QString() << QString() << Problem::CAMERA_FACING_MISSING;
}

void TestDeviceList::cameraFailureReachesTheRow()
{
    QFETCH(QString, source);
    QFETCH(QString, errorOutput);
    QFETCH(QString, output);
    QFETCH(Problem::Kind, kind);
    plugCameraPhone(kUsb, "P1");
    // The screen is started first, so each row also shows that a camera's failure leaves the
    // phone's other stream alone.
    QVERIFY(list_->start(kUsb));
    list_->chooseSource(kUsb, VideoSource::fromKey(source));
    QVERIFY(list_->start(kUsb));
    QCOMPARE(adb_->runningServers(), 2);
    QSignalSpy problems(list_.get(), &DeviceList::problem);
    const int polls = adb_->texts(AdbRunner::Devices).size();
    // What the phone lists from now on.
    cameras_[kUsb] = kFrontOnly;
    QVERIFY(adb_->exitServer(kUsb, errorOutput, output, "video_source=camera"));
    // In the other rows the output names the reason, so they need no poll and no move of the
    // clock.
    if (kind == Problem::CAMERA_FACING_MISSING) {
        now_ += DeviceList::kExitCheckMs;
        QTRY_COMPARE_WITH_TIMEOUT(adb_->texts(AdbRunner::Devices).size(), polls + 1, kDeadlineMs);
    }
    QTRY_COMPARE_WITH_TIMEOUT(role(kUsb, DeviceList::ProblemRole).toInt(), int(kind), kDeadlineMs);
    // The problem is told once, also where a poll or a new listing follows the exit.
    QCOMPARE(problems.count(), 1);
    QCOMPARE(streams_->state(VideoSource::fromKey(source).streamKey("P1")), int(StreamState::IDLE));
    // The screen's stream goes on untouched.
    const QList<StreamView> streams = viewsOf(role(kUsb, DeviceList::StreamsRole));
    QCOMPARE(streams.size(), 1);
    QCOMPARE(streams.at(0).key, QStringLiteral("P1"));
    QCOMPARE(streams.at(0).state, StreamState::WAITING);
    QCOMPARE(adb_->runningServers(), 1);
    // A camera id the phone no longer has: its cameras are listed anew, and the row follows.
    if (kind == Problem::CAMERA_NOT_FOUND) {
        QTRY_COMPARE_WITH_TIMEOUT(keysOf(role(kUsb, DeviceList::SourcesRole)), (QStringList{"screen", "front"}),
                                  kDeadlineMs);
        // camera:5 was chosen but is no longer listed, so the row falls back to the screen.
        QCOMPARE(role(kUsb, DeviceList::SourceRole).value<VideoSource>(), VideoSource::screen());
    }
    // A new listing is made just for the missing id. The other failures say nothing about which
    // cameras the phone has, so the first listing stands.
    QCOMPARE(adb_->texts(AdbRunner::Cameras).size(), kind == Problem::CAMERA_NOT_FOUND ? 2 : 1);
    if (kind == Problem::CAMERA_NEEDS_ANDROID_12) {
        // The server's refusal outweighs the Android 13 that the phone reported and the listing it
        // gave: the cameras are taken off the offer.
        QCOMPARE(role(kUsb, DeviceList::CameraOfferRole).toInt(), int(CameraOffer::NEEDS_ANDROID_12));
        QCOMPARE(keysOf(role(kUsb, DeviceList::SourcesRole)), QStringList{"screen"});
    }
    // Ended by its key, because in most data rows the camera is still the chosen source and stop()
    // would act on that.
    list_->stopStream(kUsb, "P1");
    QTRY_COMPARE_WITH_TIMEOUT(relays_->relayCount(), 0, kDeadlineMs);
}

QTEST_MAIN(TestDeviceList)

#include "tst_devicelist.moc"
