// The pure side of the adb layer: the JSON escaper, the parsers of adb's output (on texts
// as real adb and phones print them), the output collector and the adb lookup.
#include "adb/adblocation.h"
#include "adb/adboutput.h"
#include "adb/adbtimelimit.h"
#include "adb/jsonstring.h"
#include "adb/outputcollector.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Gives back an empty object for text that doesn't parse or isn't an object, so a caller needs no
// error check of its own: on {} a looked-up field is undefined, isArray() is false and keys() has
// size 0, and the caller's next check fails.
QJsonObject parseObject(const QString &json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return {};
    return doc.object();
}

// A real "getprop" listing, shortened; the three properties of interest among others.
const char getpropListing[] =
    "[dalvik.vm.heapsize]: [512m]\n"
    "[init.svc.adbd]: [running]\n"
    "[ro.boot.serialno]: [b0490d74]\n"
    "[ro.boot.verifiedbootstate]: [green]\n"
    "[ro.build.date]: [Tue Mar 12 10:21:05 CST 2024]\n"
    "[ro.build.version.release]: [13]\n"
    "[ro.build.version.sdk]: [33]\n"
    "[ro.product.brand]: [Xiaomi]\n"
    "[ro.product.model]: [MI 9 SE]\n"
    "[ro.product.odm.model]: [MI 9 SE]\n"
    "[sys.usb.state]: [adb]\n";

} // namespace

// Qt Test pairs the slots by name: a slot ending in _data fills a table, and the slot without the
// suffix runs once for each row of it. Renaming one of a pair breaks the link. The class has no
// members and no init or cleanup slot, so rows share no state and may be added or reordered
// freely.
class TestAdbOutput : public QObject
{
    Q_OBJECT
private slots:
    void jsonStringEscapes_data();
    void jsonStringEscapes();
    void lines_data();
    void lines();
    void devicesJson_data();
    void devicesJson();
    void readySerials_data();
    void readySerials();
    void deviceNameJson_data();
    void deviceNameJson();
    void sdkToAndroidVersion_data();
    void sdkToAndroidVersion();
    void sdkLevel_data();
    void sdkLevel();
    void failureCause_data();
    void failureCause();
    void wifiAddress_data();
    void wifiAddress();
    void collectorKeepsPieceBoundaries_data();
    void collectorKeepsPieceBoundaries();
    void collectorPiecesReachTheParserAsLines();
    void collectorClearStartsAfresh();
    void findAdb_data();
    void findAdb();
    void timeLimit_data();
    void timeLimit();
};

void TestAdbOutput::jsonStringEscapes_data()
{
    // The column names and types here must match the QFETCH lines of the test, which is checked
    // only at run time. Plain literals fit a QString column because Qt Test converts them to
    // QString from UTF-8.
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "b0490d74" << R"("b0490d74")";
    QTest::newRow("empty") << "" << R"("")";
    QTest::newRow("quote") << R"(Pixel "7")" << R"("Pixel \"7\"")";
    QTest::newRow("backslash") << R"(a\b)" << R"("a\\b")";
    QTest::newRow("named controls") << "a\tb\nc\rd\be\ff" << R"("a\tb\nc\rd\be\ff")";
    // The bytes 0x01, x and 0x1f: controls without a short escape of their own must come out as a
    // backslash, u and four lower-case hex digits, while the x between them stays as it is.
    QTest::newRow("other controls") << QString::fromLatin1("\x01x\x1f", 3) << R"("\u0001x\u001f")";
    // Built from a QChar because a plain literal would end at its NUL and arrive as an empty
    // string, which is the case of another row.
    QTest::newRow("nul") << QString(QChar(0)) << R"("\u0000")";
    // The last character lies outside the 16-bit range, so QString holds it as a surrogate pair.
    // Both halves must pass through unescaped and side by side.
    QTest::newRow("non-ASCII kept") << QString::fromUtf8("Redmi Note 12 — 红米 😀")
                                    << QString::fromUtf8("\"Redmi Note 12 — 红米 😀\"");
    QTest::newRow("slash and delete kept") << QString::fromLatin1("a/b\x7f") << QString::fromLatin1("\"a/b\x7f\"");
}

// Checks the exact text first, since several spellings of an escape would parse to the same value,
// then the round trip. The string is wrapped in a one-element array for that, as a JSON document
// in Qt holds an array or an object at its top.
void TestAdbOutput::jsonStringEscapes()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);
    const QString json = jsonString(value);
    QCOMPARE(json, expected);
    // And a JSON parser gives the value back.
    const QJsonDocument doc = QJsonDocument::fromJson(("[" + json + "]").toUtf8());
    // A parse error leaves a null document, for which isArray() is false, so a broken escape stops
    // the row here.
    QVERIFY(doc.isArray());
    QCOMPARE(doc.array().at(0).toString(), value);
}

void TestAdbOutput::lines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("empty") << "" << QStringList();
    QTest::newRow("LF") << "a\nb\n" << QStringList{"a", "b"};
    QTest::newRow("CRLF") << "a\r\nb\r\n" << QStringList{"a", "b"};
    // The text splits at line feeds into a, a lone CR, an empty line, b and c. The lone CR has to
    // count as blank too, and c is returned although no line break ends it.
    QTest::newRow("mixed, blank lines dropped") << "a\r\n\r\n\nb\nc" << QStringList{"a", "b", "c"};
}

void TestAdbOutput::lines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QCOMPARE(adboutput::lines(text), expected);
}

void TestAdbOutput::devicesJson_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("expected");
    // The two adjacent literals join to {"deviceList":[]}. With no device the key is still there
    // and holds an empty array.
    const QString none = R"({"deviceList":[])" "}";
    QTest::newRow("empty output") << "" << none;
    QTest::newRow("heading only") << "List of devices attached\n\n" << none;
    // Lines before the heading must not turn into devices. Neither they nor the heading hold a
    // tab, while each device line has one between serial and state.
    QTest::newRow("daemon start lines")
        << "* daemon not running; starting now at tcp:5037\n* daemon started successfully\n"
           "List of devices attached\nb0490d74\tdevice\n\n"
        << R"({"deviceList":[{"serial":"b0490d74","state":0,"detail":"device"}]})";
    // The detail has to be "device" without the CR, or the state would not be recognised as 0
    // either.
    QTest::newRow("CRLF") << "List of devices attached\r\nb0490d74\tdevice\r\n\r\n"
                          << R"({"deviceList":[{"serial":"b0490d74","state":0,"detail":"device"}]})";
    // A network serial has a colon and a port in it and must stay whole. The entries keep the
    // order of adb's lines.
    QTest::newRow("several devices")
        << "List of devices attached\nemulator-5554\tdevice\n192.168.1.7:5555\tdevice\nR58M12ABCDE\tunauthorized\n"
        << R"({"deviceList":[{"serial":"emulator-5554","state":0,"detail":"device"},)"
           R"({"serial":"192.168.1.7:5555","state":0,"detail":"device"},)"
           R"({"serial":"R58M12ABCDE","state":1,"detail":"unauthorized"}]})";
    // adb 1.0.41 on Debian words a phone this user may not open so.
    QTest::newRow("no permissions")
        << "List of devices attached\n0123456789ABCDEF\tno permissions (missing udev rules? user is in the "
           "plugdev group); see [http://developer.android.com/tools/device.html]\n"
        << R"({"deviceList":[{"serial":"0123456789ABCDEF","state":2,"detail":"no permissions (missing udev rules? )"
           R"(user is in the plugdev group); see [http://developer.android.com/tools/device.html]"}]})";
    // Fixes the number for each state word: 3 to 8 for the six named ones here, 0 for device, and
    // 9 for a word that isn't known. "Device" with a capital gets 9, so the comparison is
    // case-sensitive, and the detail still carries the word as printed.
    QTest::newRow("other states")
        << "List of devices attached\nemulator-5554\toffline\nA1\tauthorizing\nR58M12ABCDE\trecovery\n"
           "S1\tsideload\nB1\tbootloader\nC1\tconnecting\nb0490d74\tdevice\nc1\tDevice\n"
        << R"({"deviceList":[{"serial":"emulator-5554","state":3,"detail":"offline"},)"
           R"({"serial":"A1","state":4,"detail":"authorizing"},{"serial":"R58M12ABCDE","state":5,"detail":"recovery"},)"
           R"({"serial":"S1","state":6,"detail":"sideload"},{"serial":"B1","state":7,"detail":"bootloader"},)"
           R"({"serial":"C1","state":8,"detail":"connecting"},{"serial":"b0490d74","state":0,"detail":"device"},)"
           R"({"serial":"c1","state":9,"detail":"Device"}]})";
    // A line with three tab-separated fields is dropped whole instead of being read as serial and
    // state. The device after it is still listed, so a dropped line must not end the parsing.
    QTest::newRow("extra field skipped") << "List of devices attached\nb0490d74\tdevice\tusb:1-1\nc2\tdevice\n"
                                         << R"({"deviceList":[{"serial":"c2","state":0,"detail":"device"}]})";
    // The serial is odd"\serial once the C++ escapes are resolved. In the JSON both the quote and
    // the backslash need a backslash before them.
    QTest::newRow("serial that needs escaping")
        << "List of devices attached\nodd\"\\serial\tdevice\n"
        << R"({"deviceList":[{"serial":"odd\"\\serial","state":0,"detail":"device"}]})";
}

// The comparison pins the text byte for byte, including the order of the keys, which a comparison
// of parsed objects would not notice.
void TestAdbOutput::devicesJson()
{
    QFETCH(QString, output);
    QFETCH(QString, expected);
    const QString json = adboutput::devicesJson(output);
    QCOMPARE(json, expected);
    QVERIFY(parseObject(json).value("deviceList").isArray());
}

void TestAdbOutput::readySerials_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("empty") << "" << QStringList();
    // Of the four phones only those in state "device" remain: z1 and the network one. They come in
    // adb's order, not sorted, and the CRLF endings leave no CR on the state word.
    QTest::newRow("ready only, in order")
        << "List of devices attached\r\nz1\tdevice\r\na2\tunauthorized\r\nb3\toffline\r\n10.0.0.4:5555\tdevice\r\n"
        << QStringList{"z1", "10.0.0.4:5555"};
}

void TestAdbOutput::readySerials()
{
    QFETCH(QString, output);
    QFETCH(QStringList, expected);
    QCOMPARE(adboutput::readySerials(output), expected);
}

void TestAdbOutput::deviceNameJson_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("expected");
    // The answer when serial, sdk or model is missing or empty: the three keys are present with
    // empty values, never a partly filled object.
    const QString none = R"({"deviceName":"","serial":"","android":""})";
    const QString listing = QString::fromLatin1(getpropListing);
    QTest::newRow("listing") << listing << R"({"deviceName":"MI 9 SE","serial":"b0490d74","android":"13"})";
    // replace() changes the string it is called on, so it works on a copy and leaves the const
    // listing alone.
    QTest::newRow("CRLF listing") << QString(listing).replace("\n", "\r\n")
                                  << R"({"deviceName":"MI 9 SE","serial":"b0490d74","android":"13"})";
    QTest::newRow("empty") << "" << none;
    // Serial and model are known here, yet both are withheld because the sdk is missing.
    QTest::newRow("sdk missing") << "[ro.boot.serialno]: [x1]\n[ro.product.model]: [Pixel 7]\n" << none;
    // An empty value counts as missing: the serial's line is there, but the result is the same as
    // without it.
    QTest::newRow("serial empty") << "[ro.boot.serialno]: []\n[ro.build.version.sdk]: [34]\n[ro.product.model]: [P]\n"
                                  << none;
    QTest::newRow("model with quote and backslash")
        << "[ro.boot.serialno]: [x1]\n[ro.build.version.sdk]: [34]\n[ro.product.model]: [Pixel \"7\" \\Pro]\n"
        << R"({"deviceName":"Pixel \"7\" \\Pro","serial":"x1","android":"14"})";
    QTest::newRow("non-ASCII model") << QString::fromUtf8("[ro.boot.serialno]: [x1]\n[ro.build.version.sdk]: [35]\n"
                                                          "[ro.product.model]: [红米 Note]\n")
                                     << QString::fromUtf8(R"({"deviceName":"红米 Note","serial":"x1","android":"15"})");
    // The line for "A: B" holds colon-blank twice, once after the key and once in the value, and
    // is passed over. The set is therefore still incomplete, and the next model line supplies
    // "Later".
    QTest::newRow("value holding colon blank ignored")
        << "[ro.boot.serialno]: [x1]\n[ro.build.version.sdk]: [30]\n[ro.product.model]: [A: B]\n"
           "[ro.product.model]: [Later]\n"
        << R"({"deviceName":"Later","serial":"x1","android":"11"})";
    // Second replaces First because serial and sdk are still open at that point. The sdk line
    // completes the three, so After comes too late and is ignored.
    QTest::newRow("later line overwrites until complete")
        << "[ro.product.model]: [First]\n[ro.product.model]: [Second]\n[ro.boot.serialno]: [x1]\n"
           "[ro.build.version.sdk]: [29]\n[ro.product.model]: [After]\n"
        << R"({"deviceName":"Second","serial":"x1","android":"10"})";
    // Longer property names are other properties (Android 14 and 16 have both of these).
    QTest::newRow("longer keys are others")
        << "[ro.boot.serialno]: [x1]\n[ro.product.model]: [Pixel 9]\n[ro.product.model_for_attestation]: [Other]\n"
           "[ro.build.version.sdk]: [36]\n[ro.build.version.sdk_full]: [36.1]\n"
        << R"({"deviceName":"Pixel 9","serial":"x1","android":"16"})";
    // An sdk above the known range is not a missing one: name and serial are still reported and
    // only the version is empty.
    QTest::newRow("sdk 38 gives empty version")
        << "[ro.boot.serialno]: [x1]\n[ro.build.version.sdk]: [38]\n[ro.product.model]: [Future]\n"
        << R"({"deviceName":"Future","serial":"x1","android":""})";
}

void TestAdbOutput::deviceNameJson()
{
    QFETCH(QString, output);
    QFETCH(QString, expected);
    const QString json = adboutput::deviceNameJson(output);
    QCOMPARE(json, expected);
    const QJsonObject object = parseObject(json);
    // Text that is not valid JSON gives 0 keys here, an extra field gives 4.
    QCOMPARE(object.keys().size(), 3);
    QVERIFY(object.value("deviceName").isString());
}

void TestAdbOutput::sdkToAndroidVersion_data()
{
    QTest::addColumn<QString>("sdk");
    QTest::addColumn<QString>("expected");
    // Text that isn't a number, a negative number and levels up to 28 give "9". 37 is the highest
    // level with a version; from 38 on the answer is empty. A new level needs a row here, and the
    // rows for 38, both here and in deviceNameJson_data(), then have to move up.
    const QList<QPair<const char *, const char *>> rows{
        {"", "9"},    {"abc", "9"}, {"-3", "9"},  {"21", "9"},  {"28", "9"},  {"29", "10"}, {"30", "11"},
        {"31", "12"}, {"32", "13"}, {"33", "13"}, {"34", "14"}, {"35", "15"}, {"36", "16"}, {"37", "17"},
        {"38", ""},   {"99", ""}};
    // The sdk text doubles as the row's name, so a failure shows which level went wrong.
    for (const auto &row : rows)
        QTest::newRow(row.first) << QString::fromLatin1(row.first) << QString::fromLatin1(row.second);
}

void TestAdbOutput::sdkToAndroidVersion()
{
    QFETCH(QString, sdk);
    QFETCH(QString, expected);
    QCOMPARE(adboutput::sdkToAndroidVersion(sdk), expected);
}

void TestAdbOutput::sdkLevel_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("expected");
    QTest::newRow("listing") << QString::fromLatin1(getpropListing) << 33;
    QTest::newRow("Android 12L") << "[ro.build.version.sdk]: [32]\r\n" << 32;
    // The longer key stands first on purpose: a search for the bare key text without its closing
    // bracket would stop at that line and meet 36.1 instead of 36.
    QTest::newRow("longer key is another")
        << "[ro.build.version.sdk_full]: [36.1]\n[ro.build.version.sdk]: [36]\n" << 36;
    QTest::newRow("missing") << "[ro.product.model]: [Pixel 7]\n" << 0;
    // A word in place of the number gives 0, the same as a missing line, so a caller can't tell
    // the two apart. sdkToAndroidVersion() differs: it answers "9" for such text.
    QTest::newRow("not a number") << "[ro.build.version.sdk]: [Baklava]\n" << 0;
    QTest::newRow("empty") << "" << 0;
}

void TestAdbOutput::sdkLevel()
{
    QFETCH(QString, output);
    QFETCH(int, expected);
    QCOMPARE(adboutput::sdkLevel(output), expected);
}

void TestAdbOutput::failureCause_data()
{
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("expected");
    // What adb 1.0.41 (29.0.6) printed here for "adb devices" with its server port taken.
    const QString portTaken = QStringLiteral(
        "* daemon not running; starting now at tcp:53971\n"
        "ADB server didn't ACK\n"
        "Full server startup log: /tmp/adb.0.log\n"
        "Server had pid: 20202\n"
        "--- adb starting (pid 20202) ---\n"
        "adb I 12-15 18:23:56 20202 20202 main.cpp:60] Android Debug Bridge version 1.0.41\n"
        "adb I 12-15 18:23:56 20202 20202 main.cpp:60] \n"
        "adb F 12-15 18:23:56 20202 20202 main.cpp:144] could not install *smartsocket* listener: "
        "Address already in use\n\n"
        "* failed to start daemon\n"
        "adb: failed to check server version: cannot connect to daemon\n");
    // The cause is in the "adb F" log line, with everything up to the "] " cut off. It has to win
    // over the "didn't ACK" line before it and the general "adb: failed to check" line at the end,
    // neither of which names the port as the reason. The "adb I" lines must not be taken.
    QTest::newRow("server port taken")
        << portTaken << "" << "could not install *smartsocket* listener: Address already in use";
    // The line that starts with a star is a progress note and is passed over. The next one is the
    // cause and keeps its "error: " beginning, as only the log prefix is removed.
    QTest::newRow("no start-up log")
        << "* daemon not running; starting now at tcp:5037\nerror: cannot connect to daemon\n" << ""
        << "error: cannot connect to daemon";
    // A log line of level E is treated like one of level F: date, process numbers and source
    // position go, the message stays.
    QTest::newRow("error log line")
        << "adb E 12-15 18:00:00 1 1 usb_libusb.cpp:598] failed to open device: Access denied\n" << ""
        << "failed to open device: Access denied";
    QTest::newRow("plain error") << "error: device offline\n" << "" << "error: device offline";
    // The blank line is skipped. With nothing but starred notes left, the first note is returned,
    // since some text is better than none.
    QTest::newRow("only notes: the first") << "\n* daemon started successfully\n" << ""
                                           << "* daemon started successfully";
    QTest::newRow("output when no error text") << "" << "adb: unknown command foo\n" << "adb: unknown command foo";
    // The output has text too, but it counts only when the error text offers nothing, as in the
    // row above. The CR must not stay at the end of the result.
    QTest::newRow("error text before output") << "* daemon not running\r\nfailed: refused\r\n" << "other\n"
                                               << "failed: refused";
    QTest::newRow("nothing") << "" << "" << "";
}

void TestAdbOutput::failureCause()
{
    QFETCH(QString, error);
    QFETCH(QString, output);
    QFETCH(QString, expected);
    QCOMPARE(adboutput::failureCause(error, output), expected);
}

// Each text goes to both parsers, and each row says what either must answer. At most one of them
// finds an address in a given text, so neither may respond to the other's format.
void TestAdbOutput::wifiAddress_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("byInetAddr");
    QTest::addColumn<QString>("byIp");
    // The address ends at the first blank after "inet addr:", so Bcast and Mask are left out. The
    // "inet6 addr:" line is not a match.
    QTest::newRow("toybox ifconfig")
        << "wlan0     Link encap:Ethernet  HWaddr 02:00:00:44:55:66\r\n"
           "          inet addr:192.168.1.7  Bcast:192.168.1.255  Mask:255.255.255.0 \r\n"
           "          inet6 addr: fe80::ff:fe44:5566/64 Scope: Link\r\n"
           "          UP BROADCAST RUNNING MULTICAST  MTU:1500  Metric:1\r\n"
        << "192.168.1.7" << "";
    QTest::newRow("any case") << "INET ADDR:10.0.0.2  Mask:255.0.0.0" << "10.0.0.2" << "";
    QTest::newRow("no address after the prefix") << "          inet addr:  Bcast:0.0.0.0" << "" << "";
    QTest::newRow("no such device") << "ifconfig: wlan0: No such device" << "" << "";
    QTest::newRow("empty") << "" << "" << "";
    // Only the part before the slash is the address: the /24 and the broadcast address after "brd"
    // are left out. wifiAddress() finds nothing because "inet" is not followed by "addr:".
    QTest::newRow("ip form") << "34: wlan0    inet 192.168.43.20/24 brd 192.168.43.255 scope global wlan0"
                             << "" << "192.168.43.20";
}

void TestAdbOutput::wifiAddress()
{
    QFETCH(QString, output);
    QFETCH(QString, byInetAddr);
    QFETCH(QString, byIp);
    QCOMPARE(adboutput::wifiAddress(output), byInetAddr);
    QCOMPARE(adboutput::wifiAddressByIp(output), byIp);
}

void TestAdbOutput::collectorKeepsPieceBoundaries_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<QString>("expected");
    // The pieces end exactly at line breaks. If each were trimmed by itself, the heading and the
    // first serial would run together as "attachedemulator-5554".
    QTest::newRow("line break at a boundary")
        << QList<QByteArray>{"List of devices attached\n", "emulator-5554\tdevice\n", "emulator-5556\tdevice\n\n"}
        << "List of devices attached\nemulator-5554\tdevice\nemulator-5556\tdevice";
    // Blanks on both sides of a boundary belong to the text and must survive; only the two ends of
    // the whole text are trimmed.
    QTest::newRow("blank and break, then blank")
        << QList<QByteArray>{"a \n", " b"} << "a \n b";
    QTest::newRow("CR and LF in two pieces") << QList<QByteArray>{"x1\tdevice\r", "\nx2\tdevice\r\n"}
                                             << "x1\tdevice\r\nx2\tdevice";
    // Shows both rules at once: the blanks at the outer ends go, while 55 and 54 join to 5554 with
    // nothing between them.
    QTest::newRow("word split between pieces") << QList<QByteArray>{"  emulator-55", "54\tdevice  \n"}
                                               << "emulator-5554\tdevice";
    // The bytes c3 and a9 form one character. Decoded piece by piece, each half would be invalid
    // UTF-8 and turn into a replacement character, so the first byte has to wait for the second.
    QTest::newRow("UTF-8 character split") << QList<QByteArray>{"[ro.product.model]: [Caf\xc3", "\xa9]"}
                                           << QString::fromUtf8("[ro.product.model]: [Caf\xc3\xa9]");
    QTest::newRow("nothing") << QList<QByteArray>{} << "";
}

// Covers the two ways to read the collector: the text that append() returns for each piece, and
// text() for the whole. Joined together, the returned parts must add up to the same text.
void TestAdbOutput::collectorKeepsPieceBoundaries()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(QString, expected);
    OutputCollector collector;
    QString decoded;
    for (const QByteArray &piece : pieces)
        decoded += collector.append(piece);
    QCOMPARE(collector.text(), expected);
    // Only the comparison trims here, because the joined pieces may still carry the blanks and
    // line breaks at the outer ends that text() leaves out.
    QCOMPARE(decoded.trimmed(), expected);
}

void TestAdbOutput::collectorPiecesReachTheParserAsLines()
{
    // adb writes its device list in several writes; each line must stay a line.
    OutputCollector collector;
    // The list holds plain literals, so each one is converted to a QByteArray of its own, which is
    // why the loop variable is a value and not a reference to an element.
    for (const QByteArray piece : {"List of devices attached\n", "emulator-5554\tdevice\n", "emulator-5556\tdevice\n"})
        collector.append(piece);
    // The parentheses around the braced list are needed: the preprocessor would otherwise take its
    // comma as one between macro arguments.
    QCOMPARE(adboutput::readySerials(collector.text()), (QStringList{"emulator-5554", "emulator-5556"}));
}

void TestAdbOutput::collectorClearStartsAfresh()
{
    OutputCollector collector;
    collector.append("first run\n\xc3"); // ends inside a character
    // Must also drop the lone c3 byte still waiting for its second half. If it stayed, "second"
    // would come out with a replacement character in front.
    collector.clear();
    QCOMPARE(collector.text(), QString());
    collector.append("second");
    QCOMPARE(collector.text(), QStringLiteral("second"));
}

void TestAdbOutput::findAdb_data()
{
    QTest::addColumn<bool>("besideExecutable");
    // Both "beside" columns speak of the same file, program/adb, so a row sets at most one of
    // them. With neither set, no file is made there.
    QTest::addColumn<bool>("besideNotExecutable");
    QTest::addColumn<bool>("onPath");
    QTest::addColumn<bool>("passPath");
    QTest::addColumn<int>("origin");
    QTest::newRow("beside wins") << true << false << true << true << int(AdbLocation::ProgramFolder);
    QTest::newRow("then PATH") << false << false << true << true << int(AdbLocation::SearchPath);
    // The file in the program folder exists but can't be run, so the lookup has to go on to the
    // search path instead of stopping at the name.
    QTest::newRow("non-executable beside is skipped") << false << true << true << true << int(AdbLocation::SearchPath);
    QTest::newRow("nowhere") << false << false << false << true << int(AdbLocation::NotFound);
    // An executable adb does lie in bin, but the lookup gets an empty list. It must not find that
    // file or fall back to the environment's own PATH.
    QTest::newRow("empty search path is no search") << false << false << true << false << int(AdbLocation::NotFound);
}

void TestAdbOutput::findAdb()
{
    QFETCH(bool, besideExecutable);
    QFETCH(bool, besideNotExecutable);
    QFETCH(bool, onPath);
    QFETCH(bool, passPath);
    QFETCH(int, origin);

    // The folder and its contents are removed when this object goes out of scope, also when a
    // failed check returns early.
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString programDir = root.filePath("program");
    // Stays without an adb and comes first in the search path, so the lookup has to move on past a
    // folder that has none.
    const QString emptyDir = root.filePath("empty");
    const QString pathDir = root.filePath("bin");
    for (const QString &dir : {programDir, emptyDir, pathDir})
        QVERIFY(QDir().mkpath(dir));
    // Reports failure through its result because QVERIFY returns without a value, which a lambda
    // returning bool can't do. The callers wrap the call in QVERIFY instead.
    const auto makeAdb = [](const QString &dir, bool executable) {
        QFile file(dir + "/adb");
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write("#!/bin/sh\n");
        file.close();
        // The permissions are set outright, not added to those the file was created with, so the
        // user's umask has no influence on whether it counts as executable.
        QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
        if (executable)
            permissions |= QFile::ExeOwner;
        return file.setPermissions(permissions);
    };
    // besideExecutable also serves as the flag for the mode: when only besideNotExecutable is set,
    // the file is made without the execute bit.
    if (besideExecutable || besideNotExecutable)
        QVERIFY(makeAdb(programDir, besideExecutable));
    if (onPath)
        QVERIFY(makeAdb(pathDir, true));

    // The leading :: is needed: inside this method the plain name would find the test slot
    // findAdb() and not the function under test.
    const AdbLocation found = ::findAdb(programDir, passPath ? QStringList{emptyDir, pathDir} : QStringList());
    QCOMPARE(int(found.origin), origin);
    // When nothing is found the expected path is still program/adb, although no such file exists
    // there. Callers therefore have to look at origin, not at whether path is empty.
    const QString expectedPath = origin == AdbLocation::SearchPath ? pathDir + "/adb" : programDir + "/adb";
    QCOMPARE(QFileInfo(found.path).absoluteFilePath(), QFileInfo(expectedPath).absoluteFilePath());
}

void TestAdbOutput::timeLimit_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("limit");
    using namespace adbtimelimit;
    // The device list and the network connect share a limit of their own, ServerMs, apart from the
    // commands that go to a phone.
    QTest::newRow("device list") << QStringList{"devices"} << ServerMs;
    QTest::newRow("network connect") << QStringList{"connect", "127.0.0.2:5555"} << ServerMs;
    QTest::newRow("properties") << QStringList{"shell", "getprop"} << QueryMs;
    QTest::newRow("address") << QStringList{"shell", "ifconfig", "wlan0"} << QueryMs;
    QTest::newRow("forward") << QStringList{"forward", "tcp:55001", "localabstract:scrcpy_1"} << QueryMs;
    QTest::newRow("tcpip") << QStringList{"tcpip", "5555"} << QueryMs;
    // Push and install copy a file to the phone, and they get TransferMs in place of the limit for
    // short queries.
    QTest::newRow("push") << QStringList{"push", "scrcpy-server", "/data/local/tmp/tavimo.jar"} << TransferMs;
    QTest::newRow("install") << QStringList{"install", "-r", "sndcpy.apk"} << TransferMs;
    // The capture server gets no limit, although its first word is "shell" as in the getprop row.
    // The choice must therefore look at the whole command and not only at its first word.
    QTest::newRow("capture server") << QStringList{"shell", "CLASSPATH=/data/local/tmp/tavimo_src.jar", "app_process",
                                                   "/", "com.genymobile.scrcpy.Server", "3.0.2"}
                                    << None;
    // The same class run as the program, but with the list_ arguments: this is a query again and
    // gets QueryMs, so the class name alone must not lift the limit.
    QTest::newRow("camera list") << QStringList{"shell", "CLASSPATH=/data/local/tmp/tavimo.jar", "app_process", "/",
                                                "com.genymobile.scrcpy.Server", "3.0.2", "list_cameras=true",
                                                "list_camera_sizes=true", "cleanup=false"}
                                 << QueryMs;
    // Only the server's class as the program counts, not a text that mentions it.
    QTest::newRow("echo of the class name") << QStringList{"shell", "echo", "com.genymobile.scrcpy.Server.x"}
                                            << QueryMs;
}

void TestAdbOutput::timeLimit()
{
    QFETCH(QStringList, args);
    QFETCH(int, limit);
    QCOMPARE(adbtimelimit::forArgs(args), limit);
}

// Runs the tests on a QCoreApplication, so no display is needed. The .moc include below has to
// stay: the class with Q_OBJECT is defined in a source file, and its generated code is compiled in
// from there.
QTEST_GUILESS_MAIN(TestAdbOutput)
#include "tst_adboutput.moc"
