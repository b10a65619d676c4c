// The device list's pure rules: a listing against the rows (plug, unplug while streaming, the
// Wi-Fi twin, unauthorized to device, offline), the server copy following the file, the
// choice of what Start may do, adb's answers and the stream settings.
#include "devices/adbreply.h"
#include "devices/reconcile.h"
#include "devices/startchoice.h"
#include "devices/streamsettings.h"

#include <QMetaEnum>
#include <QtTest>

#include <optional>

using staging::Stage;
using staging::Status;

namespace {

// Upper-cases the word and looks it up among the enum's own keys, so "no_permissions" finds
// NO_PERMISSIONS. A state misspelled in a row aborts the whole run through qFatal instead of
// silently testing some other state.
DeviceState::State stateNamed(const QString &name)
{
    bool ok = false;
    const int value = QMetaEnum::fromType<DeviceState::State>().keyToValue(name.toUpper().toLatin1(), &ok);
    if (!ok)
        qFatal("no state %s", qPrintable(name));
    return DeviceState::State(value);
}

// The way back from stateNamed: the key in lower case, so a state read from a row's text prints as
// the same word. A value without a key gives an empty name.
QString stateName(DeviceState::State state)
{
    return QString::fromLatin1(QMetaEnum::fromType<DeviceState::State>().valueToKey(state)).toLower();
}

// "<serial> <state>[ phone=<own serial>][ named][ away]"
Device deviceOf(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(' '));
    Device d;
    d.serial = parts.at(0);
    // A row without "phone=" is its own phone. textOf relies on the same rule and leaves "phone="
    // out when both are equal, so "A device" survives the trip there and back unchanged.
    d.phone = d.serial;
    d.state = stateNamed(parts.at(1));
    // Flags may come in any order here. A word that is none of the three is skipped without an
    // error.
    for (const QString &flag : parts.mid(2)) {
        // The 6 is the length of "phone=": "phone=P" leaves "P".
        if (flag.startsWith(QLatin1String("phone=")))
            d.phone = flag.mid(6);
        else if (flag == QLatin1String("named"))
            d.named = true;
        else if (flag == QLatin1String("away"))
            d.away = true;
    }
    return d;
}

// The reverse of deviceOf, but with a fixed flag order: phone, named, away. Expected rows have to
// be written in that order, because they are compared as plain text. A field of Device that isn't
// printed here isn't checked by the reconcile test.
QString textOf(const Device &d)
{
    QString text = d.serial + QLatin1Char(' ') + stateName(d.state);
    if (d.phone != d.serial)
        text += QStringLiteral(" phone=") + d.phone;
    if (d.named)
        text += QStringLiteral(" named");
    if (d.away)
        text += QStringLiteral(" away");
    return text;
}

QVector<Device> devicesOf(const QStringList &texts)
{
    QVector<Device> devices;
    for (const QString &text : texts)
        devices << deviceOf(text);
    return devices;
}

// Keeps the order of the rows, so comparing the lists also checks that a row stays in its place.
QStringList textsOf(const QVector<Device> &devices)
{
    QStringList texts;
    for (const Device &d : devices)
        texts << textOf(d);
    return texts;
}

// Keeps the enum key in its own case, which is why the startChoice rows spell problems as STAGING
// or POOL_BUSY while device states are in lower case.
QString problemName(Problem::Kind kind)
{
    return QString::fromLatin1(QMetaEnum::fromType<Problem::Kind>().valueToKey(kind));
}

} // namespace

// Table-driven tests: Qt Test finds the private slots, calls each "_data" slot first and then runs
// the slot of the same name once for each row it added. QTEST compares a result with the column
// named in its second argument. The tests turn structures into short texts through the helpers
// above, so a failing row prints readably and a new case is usually one more row.
class TestDeviceRules : public QObject
{
    Q_OBJECT

private slots:
    void reconcile_data();
    void reconcile();
    void wifiTwin_data();
    void wifiTwin();
    void staging_data();
    void staging();
    void startChoice_data();
    void startChoice();
    // Has no "_data" partner, so it runs once, without a table.
    void nameRetryWindow();
    void replies_data();
    void replies();
    void streamSettings_data();
    void streamSettings();
};

// Each row is one call of reconcile::apply: the rows held, what adb lists now, and who is
// streaming, followed by the three results. "streaming" holds phone names, while "ready" and
// "forgotten" hold connection serials; the two differ as soon as a row has "phone=".
void TestDeviceRules::reconcile_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("listing"); // "<serial> <state>"
    QTest::addColumn<QStringList>("streaming"); // phones whose stream is on
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QStringList>("ready");
    QTest::addColumn<QStringList>("forgotten");

    // Two kinds of connection serial. Neither equals the phone "P" used below, so a mix-up of
    // serial and phone shows up as a failure.
    const QString usb = QStringLiteral("emulator-5554");
    const QString wifi = QStringLiteral("127.0.0.2:5555");
    // Being listed as "device" isn't enough to be ready: A was in that state before, so it isn't
    // prepared a second time.
    QTest::newRow("same serials and states") << QStringList{"A device", "B unauthorized"}
                                             << QStringList{"A device", "B unauthorized"} << QStringList{}
                                             << QStringList{"A device", "B unauthorized"} << QStringList{}
                                             << QStringList{};
    QTest::newRow("plugged: a new row, prepared") << QStringList{} << QStringList{"A device"} << QStringList{}
                                                   << QStringList{"A device"} << QStringList{"A"} << QStringList{};
    QTest::newRow("unauthorized gets a row, no preparation")
        << QStringList{} << QStringList{"A unauthorized"} << QStringList{} << QStringList{"A unauthorized"}
        << QStringList{} << QStringList{};
    QTest::newRow("unauthorized to device: prepared")
        << QStringList{"A unauthorized"} << QStringList{"A device"} << QStringList{} << QStringList{"A device"}
        << QStringList{"A"} << QStringList{};
    // The row keeps "named" although the phone can't be talked to at the moment.
    QTest::newRow("device to unauthorized: not prepared again")
        << QStringList{"A device named"} << QStringList{"A unauthorized"} << QStringList{}
        << QStringList{"A unauthorized named"} << QStringList{} << QStringList{};
    QTest::newRow("no permissions, offline, recovery: rows, no preparation")
        << QStringList{} << QStringList{"A no_permissions", "B offline", "C recovery"} << QStringList{}
        << QStringList{"A no_permissions", "B offline", "C recovery"} << QStringList{} << QStringList{};
    // Together with the next row this shows that offline is treated by kind of connection: the USB
    // row stays and nothing is forgotten, while the network row is dropped and its serial reported
    // as forgotten.
    QTest::newRow("a USB phone offline keeps its row")
        << QStringList{"A device named"} << QStringList{"A offline"} << QStringList{}
        << QStringList{"A offline named"} << QStringList{} << QStringList{};
    QTest::newRow("a network connection gone offline leaves")
        << QStringList{"A device", wifi + " device"} << QStringList{"A device", wifi + " offline"} << QStringList{}
        << QStringList{"A device"} << QStringList{} << QStringList{wifi};
    QTest::newRow("unplugged, not streaming: the row goes")
        << QStringList{usb + " device phone=P named"} << QStringList{} << QStringList{} << QStringList{}
        << QStringList{} << QStringList{usb};
    // The stream is found under "P", not under the serial. The row stays ahead of B and gains
    // "away", yet the connection is still reported as forgotten, because the serial itself is
    // gone.
    QTest::newRow("unplugged while streaming: away, in place")
        << QStringList{usb + " device phone=P named", "B device"} << QStringList{"B device"} << QStringList{"P"}
        << QStringList{usb + " device phone=P named away", "B device"} << QStringList{} << QStringList{usb};
    // The row has no "named" and no phone of its own yet, so it goes even though the streaming
    // check would say yes for its serial. Compare the case before, where a named row stays.
    QTest::newRow("unplugged before it answered: the row goes")
        << QStringList{usb + " device"} << QStringList{} << QStringList{usb} << QStringList{} << QStringList{}
        << QStringList{usb};
    // Nothing is forgotten this time: the serial was reported when the row went away, and a
    // repeated listing must not report it again.
    QTest::newRow("away stays while its stream waits")
        << QStringList{usb + " device phone=P named away"} << QStringList{} << QStringList{"P"}
        << QStringList{usb + " device phone=P named away"} << QStringList{} << QStringList{};
    QTest::newRow("away goes when its stream ended")
        << QStringList{usb + " device phone=P named away"} << QStringList{} << QStringList{} << QStringList{}
        << QStringList{} << QStringList{};
    // "away" and "named" are both cleared and the serial is ready again, so the name has to be
    // asked anew. "phone=P" stays, which keeps the row tied to its waiting stream.
    QTest::newRow("back on the same connection: prepared and asked again")
        << QStringList{usb + " device phone=P named away"} << QStringList{usb + " device"} << QStringList{"P"}
        << QStringList{usb + " device phone=P"} << QStringList{usb} << QStringList{};
    // The new network row has only its own serial as phone, so nothing links it to "P" yet. Both
    // rows stand side by side until it answers.
    QTest::newRow("back over Wi-Fi: away until the twin answers")
        << QStringList{usb + " device phone=P named away"} << QStringList{wifi + " device"} << QStringList{"P"}
        << QStringList{usb + " device phone=P named away", wifi + " device"} << QStringList{wifi}
        << QStringList{};
    // Now both rows say "P", so the away row is dropped although the stream is still on. It isn't
    // forgotten a second time, and the network row isn't prepared again.
    QTest::newRow("... and goes once it has")
        << QStringList{usb + " device phone=P named away", wifi + " device phone=P named"}
        << QStringList{wifi + " device"} << QStringList{"P"} << QStringList{wifi + " device phone=P named"}
        << QStringList{} << QStringList{};
    // New rows and ready serials come in the order of the listing.
    QTest::newRow("one goes, two come") << QStringList{"A device"} << QStringList{"B device", wifi + " device"}
                                        << QStringList{} << QStringList{"B device", wifi + " device"}
                                        << QStringList{"B", wifi} << QStringList{"A"};
    QTest::newRow("empty list") << QStringList{"A device", "B unauthorized"} << QStringList{} << QStringList{}
                                << QStringList{} << QStringList{} << QStringList{"A", "B"};
}

void TestDeviceRules::reconcile()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, listing);
    QFETCH(QStringList, streaming);
    QVector<reconcile::Listed> listed;
    // A listing entry carries a serial and a state and nothing more, so what apply knows of phone,
    // name and absence can come only from the rows held before.
    for (const QString &entry : listing) {
        const QStringList parts = entry.split(QLatin1Char(' '));
        listed << reconcile::Listed{parts.at(0), stateNamed(parts.at(1))};
    }
    // The check is asked with the phone, not the serial: for "emulator-5554 device phone=P" it has
    // to look for "P".
    const reconcile::Result result = reconcile::apply(devicesOf(before), listed, [&streaming](const QString &phone) {
        return streaming.contains(phone);
    });
    QTEST(textsOf(result.devices), "after");
    QTEST(result.ready, "ready");
    QTEST(result.forgotten, "forgotten");
}

// A twin is another row, on a network connection, with the same phone. The serial in "usb" picks
// the row that is asked about.
void TestDeviceRules::wifiTwin_data()
{
    QTest::addColumn<QStringList>("devices");
    QTest::addColumn<QString>("usb");
    QTest::addColumn<bool>("twin");

    // The USB row has no "phone=", so its phone is its serial, and that is what the network row
    // names. The plain string literals here end up as QString, as the column requires.
    QTest::newRow("USB serial is the phone's own")
        << QStringList{"b0490d74 device named", "10.0.0.7:5555 device phone=b0490d74 named"} << "b0490d74" << true;
    QTest::newRow("emulator serial, same phone")
        << QStringList{"emulator-5554 device phone=P named", "10.0.0.7:5555 device phone=P named"}
        << "emulator-5554" << true;
    QTest::newRow("another phone")
        << QStringList{"emulator-5554 device phone=P named", "10.0.0.7:5555 device phone=Q named"}
        << "emulator-5554" << false;
    QTest::newRow("the network reply not in yet")
        << QStringList{"emulator-5554 device phone=P named", "10.0.0.7:5555 device"} << "emulator-5554" << false;
    // The row's phone trivially equals its own, so a search by phone alone would wrongly answer
    // true.
    QTest::newRow("a network row is no twin of itself")
        << QStringList{"10.0.0.7:5555 device phone=P named"} << "10.0.0.7:5555" << false;
}

void TestDeviceRules::wifiTwin()
{
    QFETCH(QStringList, devices);
    QFETCH(QString, usb);
    const QVector<Device> rows = devicesOf(devices);
    // Points into rows, which is const and outlives the call, so the pointer stays valid.
    const Device *row = nullptr;
    for (const Device &d : rows) {
        if (d.serial == usb)
            row = &d;
    }
    // QVERIFY leaves the function when it fails, so a serial missing from the table's rows is
    // reported here and never dereferenced below.
    QVERIFY(row);
    QTEST(reconcile::hasWifiTwin(rows, *row), "twin");
}

// The events are replayed in order and the result is judged against the file's present checksum.
// The two answers aren't opposites: while a copy of the same file is under way, both are false.
void TestDeviceRules::staging_data()
{
    QTest::addColumn<QStringList>("events"); // "copy <sum>", "ok <sum>", "fail <sum>"
    QTest::addColumn<QString>("file");       // the checksum of the file found now
    QTest::addColumn<bool>("copied");
    QTest::addColumn<bool>("needsCopy");

    QTest::newRow("never copied") << QStringList{} << "aa" << false << true;
    QTest::newRow("copy queued") << QStringList{"copy aa"} << "aa" << false << false;
    QTest::newRow("copied") << QStringList{"copy aa", "ok aa"} << "aa" << true << false;
    QTest::newRow("copy failed: copied again") << QStringList{"copy aa", "fail aa"} << "aa" << false << true;
    QTest::newRow("the file changed after the copy")
        << QStringList{"copy aa", "ok aa"} << "bb" << false << true;
    // A pending copy counts only for its own checksum: "aa" is on its way, but the file is now
    // "bb", so another copy is needed.
    QTest::newRow("the file changed while copying") << QStringList{"copy aa"} << "bb" << false << true;
    QTest::newRow("the new file copied") << QStringList{"copy aa", "ok aa", "copy bb", "ok bb"} << "bb" << true
                                         << false;
    // The late "ok aa" must not mark "bb" as done. The stage stays pending with "bb", hence
    // neither copied nor in need of a copy.
    QTest::newRow("the old copy's result after the new one queued")
        << QStringList{"copy aa", "copy bb", "ok aa"} << "bb" << false << false;
    QTest::newRow("... then the new one's") << QStringList{"copy aa", "copy bb", "ok aa", "ok bb"} << "bb" << true
                                            << false;
    // Only the latest copy is remembered. "aa" did arrive once, but "bb" has replaced it, so it
    // has to be copied again.
    QTest::newRow("the file put back as it was") << QStringList{"copy aa", "ok aa", "copy bb", "ok bb"} << "aa"
                                                 << false << true;
}

void TestDeviceRules::staging()
{
    QFETCH(QStringList, events);
    QFETCH(QString, file);
    // Stays empty until the first "copy" event, which stands for a phone that was never given the
    // server.
    std::optional<Stage> stage;
    for (const QString &event : events) {
        const QStringList parts = event.split(QLatin1Char(' '));
        const QByteArray sum = parts.at(1).toLatin1();
        // A new copy replaces the stage outright, whatever became of the one before. A result
        // needs a stage to apply to, so each list of events has to begin with "copy"; otherwise
        // the dereference below has nothing to read.
        if (parts.at(0) == QLatin1String("copy"))
            stage = Stage{Status::Pending, sum};
        else
            stage = staging::copyEnded(*stage, sum, parts.at(0) == QLatin1String("ok"));
    }
    // Never copied is passed on as a null pointer, not as a stage with an empty checksum.
    const Stage *current = stage ? &*stage : nullptr;
    QTEST(staging::isCopied(current, file.toLatin1()), "copied");
    QTEST(staging::needsCopy(current, file.toLatin1()), "needsCopy");
}

// The outcome packs the whole choice into one text: the problem shown to the user and the work to
// begin meanwhile. "STAGING+copy" means that Start has to wait and a copy should be set off, plain
// "STAGING" that it waits for something already running.
void TestDeviceRules::startChoice_data()
{
    QTest::addColumn<bool>("ready");
    QTest::addColumn<bool>("haveFile");
    QTest::addColumn<QString>("stage"); // "", "pending", "done", "failed", "done-old"
    QTest::addColumn<bool>("named");
    QTest::addColumn<bool>("querying");
    QTest::addColumn<bool>("poolFree");
    QTest::addColumn<QString>("outcome"); // "start" or the problem, then "+copy", "+query"

    QTest::newRow("all there: start") << true << true << "done" << true << false << true << "start";
    QTest::newRow("not allowed yet") << false << true << "done" << true << false << true << "UNAUTHORIZED";
    // Nothing was ever copied here either, but without a file there is nothing to copy, so "+copy"
    // is absent.
    QTest::newRow("no server file") << true << false << "" << true << false << true << "SERVER_MISSING";
    QTest::newRow("never copied (no file when plugged)")
        << true << true << "" << true << false << true << "STAGING+copy";
    QTest::newRow("copy under way") << true << true << "pending" << true << false << true << "STAGING";
    QTest::newRow("copy failed: again") << true << true << "failed" << true << false << true << "STAGING+copy";
    QTest::newRow("file replaced since the copy")
        << true << true << "done-old" << true << false << true << "STAGING+copy";
    QTest::newRow("name query failed: asked again")
        << true << true << "done" << false << false << true << "STAGING+query";
    // Differs from the row before only in that a query is running, and that alone must keep a
    // second one from being started.
    QTest::newRow("name query still trying") << true << true << "done" << false << true << true << "STAGING";
    QTest::newRow("nothing yet: both") << true << true << "" << false << false << true << "STAGING+copy+query";
    QTest::newRow("four streaming") << true << true << "done" << true << false << false << "POOL_BUSY";
}

void TestDeviceRules::startChoice()
{
    QFETCH(QString, stage);
    const QByteArray file = "new";
    // Begins as a finished copy of the present file; the branches below change just the one field
    // that their word is about.
    Stage copied{Status::Done, file};
    if (stage == QLatin1String("pending"))
        copied.status = Status::Pending;
    else if (stage == QLatin1String("failed"))
        copied.status = Status::Failed;
    else if (stage == QLatin1String("done-old"))
        copied.checksum = "old";
    startchoice::Facts facts;
    QFETCH(bool, ready);
    QFETCH(bool, haveFile);
    QFETCH(bool, named);
    QFETCH(bool, querying);
    QFETCH(bool, poolFree);
    facts.ready = ready;
    facts.haveServerFile = haveFile;
    // An empty word means no stage at all, so the prepared copy is left out. Otherwise facts only
    // points at the local, which has to live until choose returns.
    facts.stage = stage.isEmpty() ? nullptr : &copied;
    facts.checksum = haveFile ? file : QByteArray();
    facts.named = named;
    facts.nameQueryRunning = querying;
    facts.poolFree = poolFree;
    const startchoice::Choice choice = startchoice::choose(facts);
    // Copy comes before query in the text, in the same order as the table writes them.
    QString outcome = choice.start ? QStringLiteral("start") : problemName(choice.problem);
    if (choice.copyServer)
        outcome += QStringLiteral("+copy");
    if (choice.queryName)
        outcome += QStringLiteral("+query");
    QTEST(outcome, "outcome");
    // A successful outcome prints just "start" and would hide a problem set alongside it, so this
    // checks both directions: start without a problem, and no start without one.
    QCOMPARE(choice.start, choice.problem == Problem::NO_PROBLEM);
}

// Pins the edge of the window. The last value accepted leaves exactly one retry interval before
// the end, and one millisecond more is refused. With a window of 10000 and an interval of 1000,
// for instance, 9000 would pass and 9001 would not. The constants are used so that the test holds
// when they are tuned.
void TestDeviceRules::nameRetryWindow()
{
    QVERIFY(staging::retryNameQuery(0));
    QVERIFY(staging::retryNameQuery(staging::kNameWindowMs - staging::kNameRetryMs));
    QVERIFY(!staging::retryNameQuery(staging::kNameWindowMs - staging::kNameRetryMs + 1));
}

// "what" picks the function under test, and yes-or-no answers are written as "true" and "false" so
// that one text column serves them all.
void TestDeviceRules::replies_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("errorOutput");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("answer");

    // The three reports differ in prefix, in "file" or "files", and in whether a skipped count
    // follows; each has to count as a push.
    QTest::newRow("older adb push") << "pushed" << "" << "[100%] /data/local/tmp/x: 1 file pushed." << "true";
    QTest::newRow("Debian adb push") << "pushed" << ""
                                     << "scrcpy-server: 1 file pushed, 0 skipped. 61.2 MB/s (90980 bytes in 0.001s)"
                                     << "true";
    QTest::newRow("several files") << "pushed" << "" << "2 files pushed, 0 skipped." << "true";
    QTest::newRow("failed push") << "pushed" << "adb: error: cannot stat 'scrcpy-server': No such file" << ""
                                 << "false";
    // Error text wins over output, blank lines are passed over and the indentation is trimmed.
    QTest::newRow("first line: error text first") << "first" << "\n  Exception in thread main\nat x" << "out"
                                                  << "Exception in thread main";
    // Error text of nothing but white space counts as none, so the output is used, without its
    // carriage return.
    QTest::newRow("first line: output without error text") << "first" << " \n" << "\r\nAborted\r\n" << "Aborted";
    QTest::newRow("first line: nothing") << "first" << "" << "" << "";
    QTest::newRow("server: its ERROR line after a warning")
        << "server" << "[server] WARN: Display 0 has no density\n[server] ERROR: Could not open video stream\n"
        << "" << "[server] ERROR: Could not open video stream";
    // No fallback to the first line here: "Aborted" isn't an ERROR line, so the answer is empty.
    QTest::newRow("server: no ERROR line") << "server" << "Aborted\n" << "" << "";
    QTest::newRow("version mismatch")
        << "version" << "" << "[server] ERROR: The server version (2.7) does not match the client (3.0.2)"
        << "true";
    QTest::newRow("another error") << "version" << "" << "[server] ERROR: Could not open video stream" << "false";
    QTest::newRow("connected") << "connected" << "" << "connected to 127.0.0.2:5555" << "true";
    QTest::newRow("already connected") << "connected" << "" << "already connected to 127.0.0.2:5555" << "true";
    // The refusal also contains "connect" and the address, so neither is enough to tell success.
    QTest::newRow("refused") << "connected" << "" << "failed to connect to '127.0.0.2:5555': Connection refused"
                             << "false";
    // The address comes out without its quotes and without the colon that follows, the same form
    // as in the success message below.
    QTest::newRow("address of a refusal") << "address" << ""
                                          << "failed to connect to '127.0.0.2:5555': Connection refused"
                                          << "127.0.0.2:5555";
    QTest::newRow("address of a connect") << "address" << "" << "connected to 10.0.0.7:5555" << "10.0.0.7:5555";
    QTest::newRow("no address") << "address" << "" << "error: no devices" << "";
}

void TestDeviceRules::replies()
{
    QFETCH(QString, what);
    QFETCH(QString, errorOutput);
    QFETCH(QString, output);
    const auto yes = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
    QString answer;
    // Some functions get only the output, so for "pushed", "connected" and "address" the
    // errorOutput column has no effect.
    if (what == QLatin1String("pushed"))
        answer = yes(adbreply::isPushReport(output));
    else if (what == QLatin1String("first"))
        answer = adbreply::firstLine(errorOutput, output);
    else if (what == QLatin1String("server"))
        answer = adbreply::serverError(errorOutput, output);
    else if (what == QLatin1String("version"))
        answer = yes(adbreply::isVersionMismatch(adbreply::serverError(errorOutput, output)));
    else if (what == QLatin1String("connected"))
        answer = yes(adbreply::isConnected(output));
    else
        answer = adbreply::connectAddress(output);
    QTEST(answer, "answer");
}

// The rows fix how each bad field is handled on its own: one odd value is replaced while the rest
// of the configuration is kept and stays valid.
void TestDeviceRules::streamSettings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("values"); // resolution, bitrate, fps, valid
    QTest::newRow("full configuration") << R"({"bitRate":8000000,"maxSizeIndex":1,"maxFps":30})"
                                        << QList<int>{720, 8000000, 30, 1};
    // An index past the end gives resolution 0, whereas a negative one, just below, falls to 640.
    QTest::newRow("index above the list") << R"({"bitRate":16000000,"maxSizeIndex":9,"maxFps":60})"
                                          << QList<int>{0, 16000000, 60, 1};
    QTest::newRow("negative index") << R"({"bitRate":4000000,"maxSizeIndex":-1,"maxFps":90})"
                                    << QList<int>{640, 4000000, 90, 1};
    QTest::newRow("numbers as texts") << R"({"bitRate":"4000000","maxSizeIndex":"2","maxFps":"24"})"
                                      << QList<int>{1080, 4000000, 24, 1};
    QTest::newRow("fps 0") << R"({"bitRate":4000000,"maxSizeIndex":2,"maxFps":0})"
                           << QList<int>{1080, 4000000, 60, 1};
    // A missing index gives 640, but a text that can't be read at all gives 1080, as the next row
    // shows. The two defaults are different and shouldn't be merged.
    QTest::newRow("fps and index missing") << R"({"bitRate":4000000})" << QList<int>{640, 4000000, 60, 1};
    // Unreadable text still yields a full set of usable numbers; only the last value, valid, tells
    // it from a real configuration.
    QTest::newRow("not JSON") << "bitRate=1" << QList<int>{1080, 16000000, 60, 0};
    QTest::newRow("empty") << "" << QList<int>{1080, 16000000, 60, 0};
}

void TestDeviceRules::streamSettings()
{
    QFETCH(QString, text);
    const StreamSettings s = StreamSettings::fromConfig(text);
    // The outer parentheses are needed: without them the preprocessor would take the commas inside
    // the braces as separators between macro arguments.
    QTEST((QList<int>{s.resolution, s.bitrate, s.fps, int(s.valid)}), "values");
}

// Builds a main without an application object, so these tests can't rely on an event loop. The moc
// file is included below because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_APPLESS_MAIN(TestDeviceRules)

#include "tst_devicerules.moc"
