// The simulator's protocol pieces on their own: message framing, shell command splitting,
// the capture server's options, the phone's cameras, the file store and the sync service.
#include "adb/cameralist.h"
#include "tools/phonesim/adbmessagereader.h"
#include "tools/phonesim/filestore.h"
#include "tools/phonesim/phonecameras.h"
#include "tools/phonesim/phoneconfig.h"
#include "tools/phonesim/serveroptions.h"
#include "tools/phonesim/shellcommandline.h"
#include "tools/phonesim/syncservice.h"

#include <QSignalSpy>
#include <QTest>
#include <QtEndian>

namespace {
// Builds the four little-endian bytes that the sync protocol uses for lengths, modes, sizes and
// times. word(1) gives 01 00 00 00 on a host of either byte order.
QByteArray word(quint32 value)
{
    // The buffer may start uninitialized because qToLittleEndian overwrites all four bytes.
    QByteArray out(4, Qt::Uninitialized);
    qToLittleEndian(value, out.data());
    return out;
}

// Frames a sync request as a four-byte id, the body length and the body. The id must have at least
// four characters, since exactly four are read and no terminator is looked for. Tests that need a
// number in the length field without a body, such as DONE and QUIT, put the id and word() together
// themselves.
QByteArray request(const char *id, const QByteArray &body)
{
    return QByteArray(id, 4) + word(static_cast<quint32>(body.size())) + body;
}

// Feeds bytes to a sync service in pieces of the given size; returns all it answered.
QByteArray talk(SyncService &service, const QByteArray &bytes, int piece)
{
    QByteArray answer;
    // The lambda writes to a local variable by reference, so this connection must not outlive the
    // call. Making the service the context object is what lets the disconnect below find it.
    QObject::connect(&service, &AdbService::output, &service, [&answer](const QByteArray &data) { answer += data; });
    for (int at = 0; at < bytes.size(); at += piece)
        service.receive(bytes.mid(at, piece));
    // Drops the connections from the service to itself, which include the lambda above. Without
    // this, the next talk() on the same service would also append to a dead local. Connections to
    // other receivers stay, so a QSignalSpy set up by the caller keeps counting.
    service.disconnect(&service);
    return answer;
}
} // namespace

// Qt Test runs each private slot as a test. Where a slot of the same name ending in _data exists,
// it fills a table first and the test runs once per row, reading its columns by name with QFETCH.
// A renamed column must therefore change in both places, with the same type.
class PhonesimProtocolTest : public QObject
{
    Q_OBJECT
private slots:
    void messagesSurviveAnySplit_data();
    void messagesSurviveAnySplit();
    void badMagicStopsTheReader();
    void commandLines_data();
    void commandLines();
    void serverOptions_data();
    void serverOptions();
    void soundAnswerByPhone_data();
    void soundAnswerByPhone();
    void videoSize_data();
    void videoSize();
    void cameraOptions_data();
    void cameraOptions();
    void cameraListText();
    void cameraListReadBack_data();
    void cameraListReadBack();
    void cameraSelection_data();
    void cameraSelection();
    void fileStore();
    void syncPushThenPull_data();
    void syncPushThenPull();
    void syncRefusals();
};

void PhonesimProtocolTest::messagesSurviveAnySplit_data()
{
    QTest::addColumn<int>("piece");
    QTest::newRow("byte by byte") << 1;
    // Seven does not divide the 24-byte header, so the pieces end at bytes 7, 14 and 21, inside
    // header fields, and the fourth piece holds the end of the header together with the first
    // payload bytes.
    QTest::newRow("header split") << 7;
    QTest::newRow("all at once") << 100000;
}

// Encodes three messages into one stream, feeds it in pieces and expects the same messages back in
// order, wherever the cuts fall.
void PhonesimProtocolTest::messagesSurviveAnySplit()
{
    QFETCH(int, piece);
    QList<AdbMessage> sent;
    // The explicit length of 7 keeps the zero byte that belongs to the first payload. The empty
    // payload in the middle checks that a message of a header alone is delivered and does not
    // swallow the start of the next one.
    for (const QByteArray &payload : {QByteArray("host::\0", 7), QByteArray(), QByteArray(5000, 'x')}) {
        AdbMessage m;
        // The list size is the index of the message being built, so the second one, with the empty
        // payload, becomes Okay and the other two Wrte.
        m.command = sent.size() == 1 ? AdbMessage::Okay : AdbMessage::Wrte;
        m.arg0 = static_cast<quint32>(sent.size() + 1);
        // A value with the top bit set would show up any signed or narrowed handling of the
        // argument.
        m.arg1 = 0xfffffff0u;
        m.payload = payload;
        sent.append(m);
    }
    QByteArray wire;
    for (const AdbMessage &m : sent)
        wire += m.encode();
    QCOMPARE(wire.size(), 3 * AdbMessage::HeaderSize + 7 + 5000);

    // The limit is well above the largest payload here, 5000 bytes, so it plays no part in this
    // test.
    AdbMessageReader reader(1024 * 1024);
    QList<AdbMessage> got;
    for (int at = 0; at < wire.size(); at += piece) {
        reader.feed(wire.mid(at, piece));
        AdbMessage m;
        // One piece can complete several messages, so the reader is drained after every feed. With
        // the 100000-byte piece the whole stream arrives in one feed and this loop has to take out
        // all three.
        while (reader.next(&m))
            got.append(m);
    }
    // next() returns false both for incomplete input and for a broken stream; failed() tells the
    // two apart.
    QVERIFY(!reader.failed());
    QCOMPARE(got.size(), sent.size());
    for (int i = 0; i < sent.size(); ++i) {
        QCOMPARE(got.at(i).command, sent.at(i).command);
        QCOMPARE(got.at(i).arg0, sent.at(i).arg0);
        QCOMPARE(got.at(i).arg1, sent.at(i).arg1);
        QCOMPARE(got.at(i).payload, sent.at(i).payload);
    }
}

// Covers two ways a header alone ends the stream: a magic that does not match the command, and a
// declared payload above the reader's limit.
void PhonesimProtocolTest::badMagicStopsTheReader()
{
    AdbMessage m;
    m.command = AdbMessage::Cnxn;
    QByteArray wire = m.encode();
    // Byte 20 is the lowest byte of the magic. For CNXN the command starts with 'C', 0x43, whose
    // inverse is 0xbc, so writing 0 really changes it.
    wire[20] = 0; // magic no longer command ^ 0xffffffff
    AdbMessageReader reader(1024);
    // A valid message follows the damaged one. The reader must stay failed and not skip ahead to
    // it, since after a bad header the message borders can't be relied on.
    reader.feed(wire + m.encode());
    AdbMessage out;
    QVERIFY(!reader.next(&out));
    QVERIFY(reader.failed());

    AdbMessage big;
    big.command = AdbMessage::Wrte;
    big.payload = QByteArray(2048, 'y');
    AdbMessageReader small(1024);
    // Only the header is fed, declaring 2048 bytes against a limit of 1024. The reader has to
    // refuse on the declared length, before any payload has arrived or been buffered.
    small.feed(big.encode().left(AdbMessage::HeaderSize));
    QVERIFY(!small.next(&out));
    QVERIFY(small.failed());
}

// Rows with ok set to false leave words and classPath empty, because the test returns before
// comparing them.
void PhonesimProtocolTest::commandLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QString>("classPath");

    QTest::newRow("plain") << "getprop ro.product.model" << true << QStringList{"getprop", "ro.product.model"} << "";
    // An unquoted assignment in front of the first word goes into the environment and is left out
    // of words, so the command itself is words[0].
    QTest::newRow("server start")
        << "CLASSPATH=/data/local/tmp/tavimo.jar app_process / com.genymobile.scrcpy.Server 3.0.2 scid=0000001f"
        << true << QStringList{"app_process", "/", "com.genymobile.scrcpy.Server", "3.0.2", "scid=0000001f"}
        << "/data/local/tmp/tavimo.jar";
    // After C++ unescaping the text holds two blanks, a tab, an escaped quote inside double quotes
    // and a backslash before a blank. Runs of blanks separate words once, while the quoted and the
    // escaped blank stay within their words.
    QTest::newRow("quotes and blanks") << "cp  '/sdcard/a b'\t\"/sdcard/c\\\"d\" e\\ f" << true
                                       << QStringList{"cp", "/sdcard/a b", "/sdcard/c\"d", "e f"} << "";
    QTest::newRow("empty quoted word") << "echo '' x" << true << QStringList{"echo", "", "x"} << "";
    // Quoting the name part makes it an ordinary word, as in a real shell; the next row quotes
    // only the value, which still counts as an assignment and loses its quotes.
    QTest::newRow("quoted assignment is a word") << "'CLASSPATH=/x' app_process" << true
                                                 << QStringList{"CLASSPATH=/x", "app_process"} << "";
    QTest::newRow("assignment value quoted") << "CLASSPATH='/a b' app_process" << true
                                             << QStringList{"app_process"} << "/a b";
    QTest::newRow("operators quoted are text") << "echo 'a;b|c&d$e'" << true << QStringList{"echo", "a;b|c&d$e"} << "";
    // The rows from here on use shell syntax outside the simulated subset. The whole line is
    // refused, so the harmless part before the operator isn't run on its own.
    QTest::newRow("sequence") << "getprop; rm -rf /sdcard" << false << QStringList() << "";
    QTest::newRow("pipe") << "getprop | grep x" << false << QStringList() << "";
    QTest::newRow("redirect") << "echo x > /sdcard/y" << false << QStringList() << "";
    QTest::newRow("substitution") << "echo $(reboot)" << false << QStringList() << "";
    // Double quotes do not switch off substitution in a shell, so backticks are refused here
    // although the same kind of character inside single quotes is plain text.
    QTest::newRow("substitution in double quotes") << "echo \"`reboot`\"" << false << QStringList() << "";
    QTest::newRow("background") << "app_process / X &" << false << QStringList() << "";
    QTest::newRow("open quote") << "echo 'abc" << false << QStringList() << "";
}

void PhonesimProtocolTest::commandLines()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QStringList, words);
    QFETCH(QString, classPath);
    ShellCommandLine line;
    QString error;
    QCOMPARE(ShellCommandLine::parse(text, &line, &error), ok);
    if (!ok) {
        QVERIFY(!error.isEmpty());
        return;
    }
    QCOMPARE(line.words, words);
    // value() gives an empty string when the variable is absent, which matches the empty classPath
    // of rows without an assignment.
    QCOMPARE(line.environment.value(QStringLiteral("CLASSPATH")), classPath);
}

void PhonesimProtocolTest::serverOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("ok");
    // Holds the full socket name for rows that parse and a fragment of the error message for rows
    // that do not.
    QTest::addColumn<QString>("socketOrError");
    QTest::addColumn<int>("maxSize");
    QTest::addColumn<double>("maxFps");

    // Both options are needed for a plain row to parse: without tunnel_forward=true or with sound
    // left at its default the line is refused, as the "reverse tunnel" and "audio left on" rows
    // check.
    const QStringList tail{"tunnel_forward=true", "audio=false"};
    // The scid keeps its eight digits with leading zeros in the socket name; without a scid the
    // name is plain "scrcpy", as in the next row.
    QTest::newRow("program's line") << (QStringList{"3.0.2", "max_size=720", "video_bit_rate=8000000", "max_fps=60",
                                                    "capture_orientation=0"} + tail + QStringList{"scid=00004e22"})
                                    << true << "scrcpy_00004e22" << 720 << 60.0;
    QTest::newRow("no scid") << (QStringList{"3.0.2"} + tail) << true << "scrcpy" << 0 << 0.0;
    // 1000 is already 125 * 8, so it comes back unchanged.
    QTest::newRow("max size rounded to 8") << (QStringList{"3.0.2", "max_size=1000"} + tail) << true << "scrcpy" << 1000 << 0.0;
    // The first argument is the client's version, not a key=value pair, and must match before the
    // options count.
    QTest::newRow("other version") << (QStringList{"2.7"} + tail) << false << "does not match the client (2.7)" << 0 << 0.0;
    QTest::newRow("unknown option") << (QStringList{"3.0.2", "colour=red"} + tail) << false
                                    << "Unknown server option: colour" << 0 << 0.0;
    QTest::newRow("not key=value") << (QStringList{"3.0.2", "max_size"} + tail) << false << "Invalid key=value" << 0 << 0.0;
    QTest::newRow("bad number") << (QStringList{"3.0.2", "max_size=big"} + tail) << false << "max_size" << 0 << 0.0;
    QTest::newRow("negative fps") << (QStringList{"3.0.2", "max_fps=-1"} + tail) << false << "max_fps" << 0 << 0.0;
    QTest::newRow("bad orientation") << (QStringList{"3.0.2", "capture_orientation=45"} + tail) << false
                                     << "capture_orientation" << 0 << 0.0;
    // The scid is read as hexadecimal and has to fit in 31 bits: 80000000 is the first value
    // beyond 7fffffff.
    QTest::newRow("scid out of range") << (QStringList{"3.0.2", "scid=80000000"} + tail) << false << "scid" << 0 << 0.0;
    QTest::newRow("reverse tunnel") << QStringList{"3.0.2", "audio=false"} << false << "forward tunnel" << 0 << 0.0;
    // Sound is simulated as AAC only; the server's default codec is Opus.
    QTest::newRow("audio left on") << QStringList{"3.0.2", "tunnel_forward=true"} << false << "AAC only" << 0 << 0.0;
    QTest::newRow("sound as AAC") << QStringList{"3.0.2", "tunnel_forward=true", "audio=true", "audio_codec=aac"}
                                  << true << "scrcpy" << 0 << 0.0;
    QTest::newRow("sound as Opus") << QStringList{"3.0.2", "tunnel_forward=true", "audio=true", "audio_codec=opus"}
                                   << false << "AAC only" << 0 << 0.0;
    QTest::newRow("playback, kept on the phone")
        << QStringList{"3.0.2", "tunnel_forward=true", "audio=true", "audio_codec=aac", "audio_source=playback",
                       "audio_dup=true"}
        << true << "scrcpy" << 0 << 0.0;
    QTest::newRow("unknown sound source")
        << QStringList{"3.0.2", "tunnel_forward=true", "audio=true", "audio_codec=aac", "audio_source=radio"} << false
        << "audio_source" << 0 << 0.0;
}

void PhonesimProtocolTest::serverOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, ok);
    QFETCH(QString, socketOrError);
    QFETCH(int, maxSize);
    QFETCH(double, maxFps);
    ServerOptions options;
    QString error;
    QCOMPARE(ServerOptions::parse(arguments, &options, &error), ok);
    if (!ok) {
        // A fragment is enough, so the wording around it may change without breaking the row; the
        // full message is printed if the fragment is missing.
        QVERIFY2(error.contains(socketOrError), qPrintable(error));
        return;
    }
    QCOMPARE(options.socketName(), socketOrError);
    // The three sound flags have no columns: the expected value is whether the exact argument
    // stands in the row. A row without the argument thus also checks that the flag is off by
    // default.
    QCOMPARE(options.audio, arguments.contains("audio=true"));
    QCOMPARE(options.playback, arguments.contains("audio_source=playback"));
    QCOMPARE(options.audioDup, arguments.contains("audio_dup=true"));
    QCOMPARE(options.maxSize, maxSize);
    QCOMPARE(options.maxFps, maxFps);
}

void PhonesimProtocolTest::cameraOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error"); // empty: parsed
    // A single text stands for several option fields, so a row states which picture source wins
    // and not each flag separately.
    QTest::addColumn<QString>("camera"); // "id:<id>", "facing:<facing>", "list", "list+sizes" or "screen"
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("fps");
    QTest::addColumn<bool>("mic");
    QTest::addColumn<bool>("cleanup");

    const QStringList tail{"tunnel_forward=true", "audio=false"};
    QTest::newRow("back camera, declared size and rate")
        << QStringList{"3.0.2", "video_source=camera", "camera_facing=back", "camera_size=1920x1080", "camera_fps=30"} + tail
        << "" << "facing:back" << QSize(1920, 1080) << 30 << false << true;
    // The arguments are written out without tail because tail turns sound off, and the mic flag is
    // to be seen with sound on.
    QTest::newRow("camera by id, microphone")
        << QStringList{"3.0.2", "video_source=camera", "camera_id=20", "tunnel_forward=true", "audio=true",
                       "audio_codec=aac", "audio_source=mic"}
        << "" << "id:20" << QSize() << 0 << true << true;
    QTest::newRow("the screen, said so") << QStringList{"3.0.2", "video_source=display"} + tail << "" << "screen"
                                         << QSize() << 0 << false << true;
    // Neither the tunnel nor the sound option is given, which would be refused for a capture.
    // Listing opens no stream, so those two demands do not apply.
    QTest::newRow("listing, no tunnel needed") << QStringList{"3.0.2", "list_cameras=true"} << "" << "list" << QSize()
                                               << 0 << false << true;
    QTest::newRow("listing sizes, kept file")
        << QStringList{"3.0.2", "list_cameras=true", "list_camera_sizes=true", "cleanup=false"} << "" << "list+sizes"
        << QSize() << 0 << false << false;
    // Asking for sizes implies listing: the row has no list_cameras, yet the parser must set
    // listCameras as well.
    QTest::newRow("sizes alone list too") << QStringList{"3.0.2", "list_camera_sizes=true"} << "" << "list+sizes"
                                          << QSize() << 0 << false << true;
    QTest::newRow("unknown facing") << QStringList{"3.0.2", "video_source=camera", "camera_facing=side"} + tail
                                    << "Camera facing side not supported" << "" << QSize() << 0 << false << true;
    QTest::newRow("size without x") << QStringList{"3.0.2", "video_source=camera", "camera_size=1920"} + tail
                                    << "Invalid size format" << "" << QSize() << 0 << false << true;
    QTest::newRow("unknown source") << QStringList{"3.0.2", "video_source=window"} + tail
                                    << "Video source window not supported" << "" << QSize() << 0 << false << true;
    // The sound source is checked even though tail switches sound off.
    QTest::newRow("unknown sound source") << QStringList{"3.0.2", "audio_source=radio"} + tail << "audio_source"
                                          << "" << QSize() << 0 << false << true;
    QTest::newRow("bad rate") << QStringList{"3.0.2", "video_source=camera", "camera_fps=fast"} + tail << "camera_fps"
                              << "" << QSize() << 0 << false << true;
}

void PhonesimProtocolTest::cameraOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    QFETCH(QString, camera);
    QFETCH(QSize, size);
    QFETCH(int, fps);
    QFETCH(bool, mic);
    QFETCH(bool, cleanup);
    ServerOptions options;
    QString why;
    QCOMPARE(ServerOptions::parse(arguments, &options, &why), error.isEmpty());
    if (!error.isEmpty()) {
        QVERIFY2(why.contains(error), qPrintable(why));
        return;
    }
    // The order of the cases matters: listing is looked at first, then the screen, and an id is
    // named ahead of a facing. The facing is only reported when no id was given.
    const QString seen = options.listCameras    ? (options.listCameraSizes ? "list+sizes" : "list")
                         : !options.camera      ? "screen"
                         : options.cameraId.isEmpty() ? "facing:" + options.cameraFacing
                                                      : "id:" + options.cameraId;
    QCOMPARE(seen, camera);
    // Rows without camera_size expect QSize(), which is invalid (-1 x -1) and differs from 0x0, so
    // the option must stay unset and not become zero.
    QCOMPARE(options.cameraSize, size);
    QCOMPARE(options.cameraFps, fps);
    QCOMPARE(options.mic, mic);
    QCOMPARE(options.cleanup, cleanup);
}

// The list exactly as the 3.0.2 server words and spaces it.
void PhonesimProtocolTest::cameraListText()
{
    PhoneCameras cameras;
    QString error;
    // Ids follow the order in the option text, so back gets 0 and external gets 1.
    QVERIFY(PhoneCameras::fromOption("back,external", &cameras, &error));
    // The spacing and the missing newline at the end are part of the expected text. The resolution
    // on a camera's line is its largest one, and the sizes appear only when listMessage is given
    // true.
    QCOMPARE(cameras.listMessage(false), QStringLiteral("List of cameras:\n"
                                                        "    --camera-id=0    (back, 4080x3072, fps=[15, 24, 30, 60])\n"
                                                        "    --camera-id=1    (external, 1920x1080, fps=[30])"));
    QCOMPARE(cameras.listMessage(true), QStringLiteral("List of cameras:\n"
                                                       "    --camera-id=0    (back, 4080x3072, fps=[15, 24, 30, 60])\n"
                                                       "        - 4080x3072\n        - 3840x2160\n        - 1920x1440\n"
                                                       "        - 1920x1080\n        - 1280x720\n        - 640x480\n"
                                                       "    --camera-id=1    (external, 1920x1080, fps=[30])\n"
                                                       "        - 1920x1080\n        - 1280x720"));
    // The same object is filled again, so fromOption has to replace the earlier cameras and not
    // add to them.
    QVERIFY(PhoneCameras::fromOption("none", &cameras, &error));
    QCOMPARE(cameras.listMessage(true), QStringLiteral("List of cameras:\n    (none)"));
    QVERIFY(PhoneCameras::fromOption("denied", &cameras, &error));
    QCOMPARE(cameras.listMessage(true), QStringLiteral("List of cameras:\n    (access denied)"));
    // One unknown name spoils the whole option, even after a valid one, and the message must name
    // the command line switch.
    QVERIFY(!PhoneCameras::fromOption("back,side", &cameras, &error));
    QVERIFY2(error.contains("--cameras"), qPrintable(error));
}

void PhonesimProtocolTest::cameraListReadBack_data()
{
    // An empty option leaves PhoneCameras as constructed, which is how the default phone is
    // tested.
    QTest::addColumn<QString>("option");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("sources");
    QTest::newRow("default phone") << "" << int(CameraList::LISTED) << QStringList{"back", "front"};
    QTest::newRow("back only") << "back" << int(CameraList::LISTED) << QStringList{"back"};
    // The external camera is offered by its id, "camera:1", whereas back and front are offered by
    // facing.
    QTest::newRow("front and a webcam") << "front,external" << int(CameraList::LISTED) << QStringList{"front", "camera:1"};
    QTest::newRow("none") << "none" << int(CameraList::NO_CAMERA) << QStringList{};
    QTest::newRow("denied") << "denied" << int(CameraList::ACCESS_DENIED) << QStringList{};
}

// What the simulated server prints is what the program reads: every camera and size.
void PhonesimProtocolTest::cameraListReadBack()
{
    QFETCH(QString, option);
    QFETCH(int, answer);
    QFETCH(QStringList, sources);
    PhoneCameras cameras;
    QString error;
    if (!option.isEmpty())
        QVERIFY(PhoneCameras::fromOption(option, &cameras, &error));
    // The log prefix and the closing newline are added here because listMessage gives only the
    // bare text; the parser has to find the list behind the prefix.
    const CameraList list = CameraList::parse("[server] INFO: " + cameras.listMessage(true) + "\n");
    QCOMPARE(int(list.answer), answer);
    QStringList offered;
    for (const VideoSource &source : list.sources())
        offered << source.key();
    QCOMPARE(offered, sources);
    // Must be equal before the loop, which indexes both lists with the same i. For "none" and
    // "denied" both are empty.
    QCOMPARE(list.cameras.size(), cameras.cameras().size());
    for (int i = 0; i < list.cameras.size(); ++i) {
        QCOMPARE(list.cameras.at(i).id, cameras.cameras().at(i).id);
        QCOMPARE(CameraInfo::facingName(list.cameras.at(i).facing), cameras.cameras().at(i).facing);
        QCOMPARE(list.cameras.at(i).sizes, cameras.cameras().at(i).sizes);
        QCOMPARE(list.cameras.at(i).frameRates, cameras.cameras().at(i).frameRates);
    }
}

void PhonesimProtocolTest::cameraSelection_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("facing");
    QTest::addColumn<int>("maxSize");
    // Index into the phone's cameras, or -1 when nothing matches; no size is asked for then.
    QTest::addColumn<int>("selected");
    QTest::addColumn<QSize>("size"); // the server's own choice
    // Two cameras face back and the first, index 1, is taken. Of its sizes, 4080x3072 and
    // 3840x2160 exceed 1920; 1920x1440 wins over 1920x1080 as the larger of those left.
    QTest::newRow("first back camera") << "front,back,back" << "" << "back" << 1920 << 1 << QSize(1920, 1440);
    QTest::newRow("by id") << "back,front" << "1" << "" << 1280 << 1 << QSize(1280, 720);
    // A limit of 0 means none, so the camera's largest size is chosen.
    QTest::newRow("neither: the first") << "front,back" << "" << "" << 0 << 0 << QSize(3280, 2464);
    QTest::newRow("unknown id") << "back,front" << "7" << "" << 1920 << -1 << QSize();
    QTest::newRow("no such facing") << "back" << "" << "front" << 1920 << -1 << QSize();
    // The camera is found, but its sizes, 1920x1080 and 1280x720, are both wider than 1000. The
    // result is an invalid size, a different case from an unknown camera.
    QTest::newRow("nothing fits") << "external" << "" << "external" << 1000 << 0 << QSize();
}

void PhonesimProtocolTest::cameraSelection()
{
    QFETCH(QString, option);
    QFETCH(QString, id);
    QFETCH(QString, facing);
    QFETCH(int, maxSize);
    QFETCH(int, selected);
    QFETCH(QSize, size);
    PhoneCameras cameras;
    QString error;
    QVERIFY(PhoneCameras::fromOption(option, &cameras, &error));
    QCOMPARE(cameras.select(id, facing), selected);
    if (selected >= 0)
        QCOMPARE(cameras.chooseSize(selected, maxSize), size);
}

// What the simulated capture server answers to audio=true, and the lines it says why with.
void PhonesimProtocolTest::soundAnswerByPhone_data()
{
    QTest::addColumn<int>("sdk");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<bool>("playback");
    QTest::addColumn<bool>("sends");
    QTest::addColumn<QString>("said");
    const QString old = QStringLiteral("[server] WARN: Audio disabled: it is not supported before Android 11");
    const QString noPlayback =
        QStringLiteral("[server] WARN: Audio disabled: audio playback capture source not supported before Android 13");
    const QString foreground = QStringLiteral("[server] ERROR: Failed to start audio capture\n[server] ERROR: On "
                                              "Android 11, audio capture must be started in the foreground, make sure "
                                              "that the device is unlocked when starting scrcpy.");
    // The rows fix the order of the checks. API 29 gives the old-Android line even for playback,
    // so that test comes first; a locked API 30 phone asked for playback gets the playback line,
    // so that test comes before the lock. The lock matters on API 30 only: API 31 sends sound
    // while locked.
    QTest::newRow("13, playback") << 33 << false << true << true << "";
    QTest::newRow("13, output") << 33 << false << false << true << "";
    QTest::newRow("12, playback") << 31 << false << true << false << noPlayback;
    QTest::newRow("12, output") << 31 << false << false << true << "";
    QTest::newRow("12 locked, output") << 31 << true << false << true << "";
    QTest::newRow("11 locked, output") << 30 << true << false << false << foreground;
    QTest::newRow("11 locked, playback") << 30 << true << true << false << noPlayback;
    QTest::newRow("11, output") << 30 << false << false << true << "";
    QTest::newRow("10, output") << 29 << false << false << false << old;
    QTest::newRow("10, playback") << 29 << false << true << false << old;
}

void PhonesimProtocolTest::soundAnswerByPhone()
{
    QFETCH(int, sdk);
    QFETCH(bool, locked);
    QFETCH(bool, playback);
    QFETCH(bool, sends);
    QFETCH(QString, said);
    PhoneConfig phone;
    phone.sdk = sdk;
    phone.locked = locked;
    QStringList lines;
    QCOMPARE(phone.audioAnswer(playback, &lines) == AudioAnswer::Aac, sends);
    QCOMPARE(lines.join('\n'), said);
    // A configured answer overrides what the version and lock would give, so every row, also those
    // that would send, must now report Error. The call also shows that the list of lines may be
    // left out.
    phone.soundAnswer = AudioAnswer::Error;
    QVERIFY(phone.audioAnswer(playback) == AudioAnswer::Error);
}

void PhonesimProtocolTest::videoSize_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<int>("maxSize");
    QTest::addColumn<QSize>("expected");
    // 2400 shrinks to 720, so 1080 becomes 324. That lies halfway between 320 and 328, and the
    // scaled side goes to the upper one, 328.
    QTest::newRow("portrait 720") << QSize(1080, 2400) << 720 << QSize(328, 720);
    QTest::newRow("portrait 1920") << QSize(1080, 2400) << 1920 << QSize(864, 1920);
    QTest::newRow("landscape 1280") << QSize(2400, 1080) << 1280 << QSize(1280, 576);
    QTest::newRow("no limit") << QSize(1080, 2400) << 0 << QSize(1080, 2400);
    QTest::newRow("limit above screen") << QSize(1080, 2400) << 4096 << QSize(1080, 2400);
    // Without scaling the sides are cut down to a multiple of 8: 2343 becomes 2336 although 2344
    // is nearer, and 1081 becomes 1080.
    QTest::newRow("odd screen to multiples of 8") << QSize(1081, 2343) << 0 << QSize(1080, 2336);
}

void PhonesimProtocolTest::videoSize()
{
    QFETCH(QSize, screen);
    QFETCH(int, maxSize);
    QFETCH(QSize, expected);
    ServerOptions options;
    options.maxSize = maxSize;
    QCOMPARE(options.videoSize(screen), expected);
}

// The steps share one store and build on each other: later copies, listings and removals rely on
// the files written earlier.
void PhonesimProtocolTest::fileStore()
{
    FileStore store;
    FileStore::File file;
    file.data = "jar";
    QCOMPARE(store.write(QStringLiteral("/data/local/tmp/a.jar"), file), FileStore::Result::Ok);
    QCOMPARE(store.write(QStringLiteral("/system/a.jar"), file), FileStore::Result::PermissionDenied);
    // The path resolves to /data/x, outside the writable folders. The permission check has to work
    // on the resolved path, since the text itself begins with a permitted one.
    QCOMPARE(store.write(QStringLiteral("/data/local/tmp/../../x"), file), FileStore::Result::PermissionDenied);
    QCOMPARE(store.write(QStringLiteral("/data/local/tmp/a.jar/b"), file), FileStore::Result::NotDirectory);
    // A push into a new folder creates it.
    QCOMPARE(store.write(QStringLiteral("/sdcard/new/deep/b"), file), FileStore::Result::Ok);
    QVERIFY(store.isDirectory(QStringLiteral("/sdcard/new/deep")));

    // Copying onto an existing folder puts the file inside it under its own name.
    QCOMPARE(store.copy(QStringLiteral("/data/local/tmp/a.jar"), QStringLiteral("/sdcard/new")), FileStore::Result::Ok);
    QVERIFY(store.file(QStringLiteral("/sdcard/new/a.jar")));
    QCOMPARE(store.copy(QStringLiteral("/data/local/tmp/none"), QStringLiteral("/sdcard/x")), FileStore::Result::NotFound);
    // Unlike write, copy does not create missing parent folders.
    QCOMPARE(store.copy(QStringLiteral("/data/local/tmp/a.jar"), QStringLiteral("/sdcard/missing/x")),
             FileStore::Result::NotFound);
    QCOMPARE(store.copy(QStringLiteral("/sdcard/new"), QStringLiteral("/sdcard/x")), FileStore::Result::IsDirectory);
    // Only direct children are named, so the file b inside deep does not appear.
    QCOMPARE(store.list(QStringLiteral("/sdcard/new")), (QStringList{"a.jar", "deep"}));

    QCOMPARE(store.remove(QStringLiteral("/sdcard/new"), false), FileStore::Result::IsDirectory);
    QCOMPARE(store.remove(QStringLiteral("/sdcard/new"), true), FileStore::Result::Ok);
    QVERIFY(!store.file(QStringLiteral("/sdcard/new/deep/b")));
    QVERIFY(!store.isDirectory(QStringLiteral("/sdcard/new/deep")));
    // The writable folder itself can't be removed, even recursively, and the refusal must come
    // before anything inside is deleted, which the next check confirms.
    QCOMPARE(store.remove(QStringLiteral("/data/local/tmp"), true), FileStore::Result::PermissionDenied);
    QVERIFY(store.file(QStringLiteral("/data/local/tmp/a.jar")));
}

void PhonesimProtocolTest::syncPushThenPull_data()
{
    QTest::addColumn<int>("piece");
    QTest::addColumn<int>("size");
    QTest::newRow("small, byte by byte") << 1 << 10;
    // 200000 bytes make three full chunks of 65536 and one of 3392. Pieces of 4099 bytes do not
    // line up with them, so ids, lengths and data get cut at changing places.
    QTest::newRow("several chunks, odd pieces") << 4099 << 200000;
    QTest::newRow("empty file") << 64 << 0;
}

void PhonesimProtocolTest::syncPushThenPull()
{
    QFETCH(int, piece);
    QFETCH(int, size);
    QByteArray content(size, Qt::Uninitialized);
    // i * 7 alone repeats every 256 bytes and would make all full chunks identical. The i / 251
    // term shifts the pattern, so swapped or repeated chunks show up in the comparison.
    for (int i = 0; i < size; ++i)
        content[i] = static_cast<char>(i * 7 + i / 251);

    FileStore store;
    SyncService service(&store);
    // The mode follows the last comma, so the comma in the file name belongs to the path. 33188 is
    // decimal for octal 0100644, a regular file with rw-r--r--.
    QByteArray push = request("SEND", "/data/local/tmp/f,a,33188");
    for (int at = 0; at < size; at += 65536)
        push += request("DATA", content.mid(at, 65536));
    // DONE carries the modification time in the field where other requests have a length; no body
    // follows. The same number must come back from STAT below.
    push += QByteArray("DONE", 4) + word(1700000000);
    // The whole push gets a single OKAY: the DATA chunks are not answered one by one.
    QCOMPARE(talk(service, push, piece), QByteArray("OKAY", 4) + word(0));
    const FileStore::File *stored = store.file(QStringLiteral("/data/local/tmp/f,a"));
    QVERIFY(stored);
    QCOMPARE(stored->data, content);
    QCOMPARE(stored->mode, 0100644u);

    // The STAT answer has no length field: mode, size and time follow the id directly. Sending it
    // on the same service also checks that the session goes on after a push.
    QCOMPARE(talk(service, request("STAT", "/data/local/tmp/f,a"), piece),
             QByteArray("STAT", 4) + word(0100644) + word(static_cast<quint32>(size)) + word(1700000000));

    const QByteArray answer = talk(service, request("RECV", "/data/local/tmp/f,a"), piece);
    QByteArray pulled;
    int at = 0;
    // Each chunk is a four-byte id, a four-byte length and the data, so the position moves on by 8
    // + length. The loop stops at the first other id; for an empty file that is at once.
    while (answer.mid(at, 4) == "DATA") {
        const int length = static_cast<int>(qFromLittleEndian<quint32>(answer.constData() + at + 4));
        QVERIFY(length <= 65536);
        pulled += answer.mid(at + 8, length);
        at += 8 + length;
    }
    // Compares everything left over, so stray bytes after DONE fail too.
    QCOMPARE(answer.mid(at), QByteArray("DONE", 4) + word(0));
    QCOMPARE(pulled, content);

    QSignalSpy finished(&service, &AdbService::finished);
    talk(service, QByteArray("QUIT", 4) + word(0), piece);
    QCOMPARE(finished.count(), 1);
}

void PhonesimProtocolTest::syncRefusals()
{
    FileStore store;
    SyncService service(&store);
    // The client sends its data without waiting for an answer, so the chunk and DONE still arrive
    // after the refusal. The service has to consume them without storing anything.
    const QByteArray refused = talk(service, request("SEND", "/system/bin/x,33188") + request("DATA", "abc")
                                                 + QByteArray("DONE", 4) + word(0), 5);
    QVERIFY2(refused.startsWith("FAIL") && refused.contains("Permission denied"), refused.constData());
    QVERIFY(!store.file(QStringLiteral("/system/bin/x")));

    // A missing file is answered with zeros and not with FAIL. A correct answer here also shows
    // that the refused push left no unread bytes in the session.
    QCOMPARE(talk(service, request("STAT", "/sdcard/none"), 3), QByteArray("STAT", 4) + word(0) + word(0) + word(0));
    QVERIFY(talk(service, request("RECV", "/sdcard/none"), 3).startsWith("FAIL"));

    // A request claiming more than a chunk ends the session instead of buffering without end.
    QSignalSpy finished(&service, &AdbService::finished);
    // Only the eight header bytes are sent, so the refusal must come from the claimed length
    // alone.
    QVERIFY(talk(service, QByteArray("SEND", 4) + word(0x7fffffff), 8).startsWith("FAIL"));
    QCOMPARE(finished.count(), 1);
}

// Runs with a QCoreApplication, so no display is needed. The moc file is included below because
// the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(PhonesimProtocolTest)
#include "tst_phonesimprotocol.moc"
