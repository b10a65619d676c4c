// The cameras of a phone: the capture server's camera list read from its exact output, the
// recording size chosen for a resolution, the server's options per source and setting, and
// why a camera stream failed.
#include "adb/camerafailure.h"
#include "adb/cameralist.h"
#include "adb/servercommand.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtTest>

namespace {

// A phone with a back and a front camera, listed with sizes; the back one also has
// high-speed sizes, which a normal stream cannot use.
const char backFront[] =
    "[server] INFO: Device: [Google] google Pixel 7 (Android 13)\n"
    "[server] INFO: List of cameras:\n"
    "    --camera-id=0    (back, 4080x3072, fps=[15, 24, 30, 60])\n"
    "        - 4080x3072\n"
    "        - 4032x2268\n"
    "        - 3840x2160\n"
    "        - 1920x1440\n"
    "        - 1920x1080\n"
    "        - 1280x720\n"
    "        - 640x480\n"
    "      High speed capture (--camera-high-speed):\n"
    "        - 1920x1080 (fps=[120, 240])\n"
    "        - 1280x720 (fps=[120, 240])\n"
    "    --camera-id=1    (front, 3280x2464, fps=[15, 30])\n"
    "        - 3280x2464\n"
    "        - 1920x1080\n"
    "        - 1440x1080\n"
    "        - 1280x720\n";

// A USB camera beside the back one, ids as Android gives them, CR LF line ends (Windows adb).
const char external[] =
    "[server] INFO: Device: [samsung] samsung SM-S911B (Android 14)\r\n"
    "[server] INFO: List of cameras:\r\n"
    "    --camera-id=0    (back, 4000x3000, fps=[10, 15, 24, 30])\r\n"
    "        - 1920x1080\r\n"
    "    --camera-id=20    (external, 1920x1080, fps=[30])\r\n"
    "        - 1920x1080\r\n"
    "        - 1280x720\r\n";

// Keeps the long tables of sizes below readable; width comes first, as in the server's
// "1920x1080".
QSize sz(int w, int h) { return {w, h}; }

// Builds an expected camera for the parse table in one expression. The two lists are taken by
// value and moved in, so a row can pass brace lists directly.
CameraInfo camera(const QString &id, CameraInfo::Facing facing, QSize sensor, QList<int> rates, QList<QSize> sizes)
{
    CameraInfo info;
    info.id = id;
    info.facing = facing;
    info.sensorSize = sensor;
    info.frameRates = std::move(rates);
    info.sizes = std::move(sizes);
    return info;
}

} // namespace

// Table-driven tests: Qt Test runs each function once per row added by the function of the same
// name with "_data", and the rows share no state. The order follows the path of the data: the
// server's text is parsed into a list, the list offers sources, a source and a resolution pick a
// size, and all of it ends in the server's options. The last table reads the output of a stream
// that failed.
class TestCameras : public QObject
{
    Q_OBJECT
private slots:
    // A row's values reach the test by column name and type: QFETCH with another name or type than
    // addColumn gave fails at run time, not when compiling. Change both places together.
    void parse_data();
    void parse();
    void sources_data();
    void sources();
    void sizeWithin_data();
    void sizeWithin();
    void sourceKeys_data();
    void sourceKeys();
    void options_data();
    void options();
    void listOptions();
    void readableFromQml();
    void failure_data();
    void failure();
};

// Each row gives the raw text, the expected answer and the cameras in the order they were printed.
// The answer travels as an int, so parse() casts the enum before comparing.
void TestCameras::parse_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QList<CameraInfo>>("cameras");

    // Camera 0 must come out with its seven normal sizes. The two high-speed entries repeat
    // 1920x1080 and 1280x720, so reading them too would give nine. The block must also end at the
    // next camera line, or camera 1 would lose its four sizes.
    QTest::newRow("back and front, sizes, high speed left out")
        << QString::fromLatin1(backFront) << int(CameraList::LISTED)
        << QList<CameraInfo>{camera("0", CameraInfo::BACK, sz(4080, 3072), {15, 24, 30, 60},
                                    {sz(4080, 3072), sz(4032, 2268), sz(3840, 2160), sz(1920, 1440), sz(1920, 1080),
                                     sz(1280, 720), sz(640, 480)}),
                             camera("1", CameraInfo::FRONT, sz(3280, 2464), {15, 30},
                                    {sz(3280, 2464), sz(1920, 1080), sz(1440, 1080), sz(1280, 720)})};
    // The carriage return before each line feed must not spoil the last field of a line, such as
    // the size 1280x720. The id is "20" although the camera is second in the list: ids are text
    // from the phone, not positions.
    QTest::newRow("external camera, CR LF")
        << QString::fromLatin1(external) << int(CameraList::LISTED)
        << QList<CameraInfo>{camera("0", CameraInfo::BACK, sz(4000, 3000), {10, 15, 24, 30}, {sz(1920, 1080)}),
                             camera("20", CameraInfo::EXTERNAL, sz(1920, 1080), {30}, {sz(1920, 1080), sz(1280, 720)})};
    // "(none)" directly under the heading means the phone has no camera. That is a different
    // answer from a refused access or a list that was not printed, though all of them leave the
    // camera list empty.
    QTest::newRow("no camera") << QStringLiteral("[server] INFO: List of cameras:\n    (none)\n")
                               << int(CameraList::NO_CAMERA) << QList<CameraInfo>{};
    QTest::newRow("access denied") << QStringLiteral("[server] INFO: List of cameras:\n    (access denied)\n")
                                   << int(CameraList::ACCESS_DENIED) << QList<CameraInfo>{};
    // The server could not read the rates: the fps part is missing (its warning is on stderr).
    QTest::newRow("no fps, without sizes")
        << QStringLiteral("[server] INFO: List of cameras:\n    --camera-id=0    (back, 4000x3000)\n"
                          "    --camera-id=1    (unknown, 640x480, fps=[30])\n")
        << int(CameraList::LISTED)
        << QList<CameraInfo>{camera("0", CameraInfo::BACK, sz(4000, 3000), {}, {}),
                             camera("1", CameraInfo::UNKNOWN, sz(640, 480), {30}, {})};
    // Here "(none)" stands under a camera and speaks of its sizes. The camera stays in the list
    // with no sizes, and the answer is still LISTED, not NO_CAMERA.
    QTest::newRow("a camera without sizes")
        << QStringLiteral("[server] INFO: List of cameras:\n    --camera-id=2    (front, 1600x1200, fps=[30])\n"
                          "        (none)\n")
        << int(CameraList::LISTED) << QList<CameraInfo>{camera("2", CameraInfo::FRONT, sz(1600, 1200), {30}, {})};
    // What a failed start prints: no list at all.
    QTest::newRow("server failed")
        << QStringLiteral("Exception in thread \"main\" java.lang.ClassNotFoundException: Didn't find class\n")
        << int(CameraList::NOT_LISTED) << QList<CameraInfo>{};
    // Without the heading there is no list, so empty text gives the same answer as a failed start
    // and is not taken for a phone without cameras.
    QTest::newRow("empty output") << QString() << int(CameraList::NOT_LISTED) << QList<CameraInfo>{};
    // The id would reach the phone's shell in the command line: such a camera is left out,
    // with its sizes.
    QTest::newRow("an id that is shell syntax")
        << QStringLiteral("[server] INFO: List of cameras:\n    --camera-id=1    (front, 800x600, fps=[30])\n"
                          "        - 800x600\n    --camera-id=0;reboot    (external, 640x480, fps=[30])\n"
                          "        - 640x480\n    --camera-id=$(id)    (external, 640x480, fps=[30])\n")
        << int(CameraList::LISTED) << QList<CameraInfo>{camera("1", CameraInfo::FRONT, sz(800, 600), {30}, {sz(800, 600)})};
    // A later message of the server ends the list; its indented lines are not sizes.
    QTest::newRow("list ends at the next message")
        << QStringLiteral("[server] INFO: List of cameras:\n    --camera-id=0    (back, 800x600, fps=[30])\n"
                          "        - 800x600\n[server] INFO: something else\n        - 320x240\n")
        << int(CameraList::LISTED) << QList<CameraInfo>{camera("0", CameraInfo::BACK, sz(800, 600), {30}, {sz(800, 600)})};
}

// Compares the parsed list with the expected one, camera by camera and in order.
void TestCameras::parse()
{
    QFETCH(QString, output);
    QFETCH(int, answer);
    QFETCH(QList<CameraInfo>, cameras);
    const CameraList list = CameraList::parse(output);
    QCOMPARE(int(list.answer), answer);
    // Has to come before the loop: a failed QCOMPARE returns from the test, so the index below
    // stays within both lists.
    QCOMPARE(list.cameras.size(), cameras.size());
    for (int i = 0; i < cameras.size(); ++i) {
        // Fields are compared one by one, so a failure names the field that differs. A field added
        // to CameraInfo is not checked until it gets a line here.
        QCOMPARE(list.cameras.at(i).id, cameras.at(i).id);
        QCOMPARE(list.cameras.at(i).facing, cameras.at(i).facing);
        QCOMPARE(list.cameras.at(i).sensorSize, cameras.at(i).sensorSize);
        QCOMPARE(list.cameras.at(i).frameRates, cameras.at(i).frameRates);
        QCOMPARE(list.cameras.at(i).sizes, cameras.at(i).sizes);
    }
}

// Expected keys stand in the order in which the sources are offered. A back or front camera is
// offered by its facing, another one by its id as "camera:<id>".
void TestCameras::sources_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QStringList>("keys");

    QTest::newRow("back and front") << QString::fromLatin1(backFront) << QStringList{"back", "front"};
    // Facing "external" has no key of its own, so camera 20 is offered as "camera:20".
    QTest::newRow("back and external") << QString::fromLatin1(external) << QStringList{"back", "camera:20"};
    // The key "back" names a facing, not a camera, so cameras 0 and 2 share it and it is offered
    // once; camera 2 gets no key by id either. The heading is also accepted here without the
    // "[server] INFO: " before it.
    QTest::newRow("two back cameras, one offered")
        << QStringLiteral("List of cameras:\n    --camera-id=0    (back, 4000x3000, fps=[30])\n"
                          "    --camera-id=2    (back, 4000x3000, fps=[30])\n    --camera-id=1    (front, 800x600)\n")
        << QStringList{"back", "front"};
    // A facing that is absent is not offered: there is no "back" here. Camera 5 has an unknown
    // facing and can be reached by its id.
    QTest::newRow("front only, unknown facing by id")
        << QStringLiteral("List of cameras:\n    --camera-id=1    (front, 800x600)\n    --camera-id=5    (unknown, 640x480)\n")
        << QStringList{"front", "camera:5"};
    QTest::newRow("none") << QStringLiteral("List of cameras:\n    (none)\n") << QStringList{};
}

// Parses the text, then takes each offered source back to a camera through cameraFor(), so that
// sources() and cameraFor() cannot drift apart unnoticed.
void TestCameras::sources()
{
    QFETCH(QString, output);
    QFETCH(QStringList, keys);
    const CameraList list = CameraList::parse(output);
    QStringList offered;
    for (const VideoSource &source : list.sources()) {
        offered << source.key();
        // Each offered source finds the camera the server would take for it.
        const CameraInfo *camera = list.cameraFor(source);
        QVERIFY(camera);
        // A source by id must lead to exactly that camera. For a facing the check ends at some
        // camera being found.
        if (source.kind == VideoSource::CAMERA_ID)
            QCOMPARE(camera->id, source.cameraId);
    }
    QCOMPARE(offered, keys);
}

// The rows fix the order of the rules. Sizes with a side above the resolution drop out, and 0
// means no bound. Of the rest the greatest width wins; at equal width 16:9 goes first, then the
// greater height.
void TestCameras::sizeWithin_data()
{
    QTest::addColumn<QList<QSize>>("sizes");
    QTest::addColumn<int>("resolution");
    QTest::addColumn<QSize>("chosen");

    const QList<QSize> back{sz(4080, 3072), sz(4032, 2268), sz(3840, 2160), sz(1920, 1440),
                            sz(1920, 1080), sz(1280, 720), sz(640, 480)};
    // 4080, 4032 and 3840 are too wide. 1920x1440 and 1920x1080 both fit with the same width, and
    // 1920x1080 wins as 16:9 although it is lower.
    QTest::newRow("1920: 16:9 over 4:3 of the same width") << back << 1920 << sz(1920, 1080);
    QTest::newRow("1280") << back << 1280 << sz(1280, 720);
    QTest::newRow("1000: only 640x480 fits") << back << 1000 << sz(640, 480);
    QTest::newRow("no bound: the widest") << back << 0 << sz(4080, 3072);
    QTest::newRow("3840: 16:9 4K") << back << 3840 << sz(3840, 2160);
    // Even the smallest size, 640x480, is wider than 480. The result is then a default QSize,
    // which is invalid (-1 by -1); the options test shows what is sent to the server in that case.
    QTest::newRow("nothing fits") << back << 480 << QSize();
    QTest::newRow("no sizes") << QList<QSize>{} << 1920 << QSize();
    // Width is compared before shape: 1440 is more than 1280, so the 4:3 size wins over the 16:9
    // one.
    QTest::newRow("wider 4:3 beats narrower 16:9")
        << QList<QSize>{sz(1280, 720), sz(1440, 1080)} << 1920 << sz(1440, 1080);
    // Both sizes fit, since no side is above 1920. The landscape one wins by its width, 1920
    // against 1080.
    QTest::newRow("landscape before portrait")
        << QList<QSize>{sz(1080, 1920), sz(1920, 1080)} << 1920 << sz(1920, 1080);
    // 1080x1920 is narrow enough for 1280 but too high, so it drops out. A check of the width
    // alone would have chosen it.
    QTest::newRow("both sides bounded, not the width only")
        << QList<QSize>{sz(1080, 1920), sz(720, 1280)} << 1280 << sz(720, 1280);
    // 900 + 100 makes the first size 1600x1000, which is 16:10. With no 16:9 size among the equal
    // widths, the height decides: 1200 over 1000.
    QTest::newRow("equal width: the taller when neither is 16:9")
        << QList<QSize>{sz(1600, 900 + 100), sz(1600, 1200)} << 1920 << sz(1600, 1200);
}

// Nothing but the sizes is filled in, so the choice has to come from them and the bound, not from
// the sensor size or the frame rates.
void TestCameras::sizeWithin()
{
    QFETCH(QList<QSize>, sizes);
    QFETCH(int, resolution);
    QFETCH(QSize, chosen);
    CameraInfo info;
    info.sizes = sizes;
    QCOMPARE(info.sizeWithin(resolution), chosen);
}

// Each key is read into a source and written out again. A key that cannot be used becomes the
// screen, so its last column is "screen" and not the text that went in.
void TestCameras::sourceKeys_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("keyAgain");

    QTest::newRow("screen") << "screen" << int(VideoSource::SCREEN) << "" << "screen";
    QTest::newRow("back") << "back" << int(VideoSource::BACK_CAMERA) << "" << "back";
    QTest::newRow("front") << "front" << int(VideoSource::FRONT_CAMERA) << "" << "front";
    QTest::newRow("camera by id") << "camera:20" << int(VideoSource::CAMERA_ID) << "20" << "camera:20";
    QTest::newRow("nothing remembered") << "" << int(VideoSource::SCREEN) << "" << "screen";
    QTest::newRow("unknown word") << "side" << int(VideoSource::SCREEN) << "" << "screen";
    QTest::newRow("camera without id") << "camera:" << int(VideoSource::SCREEN) << "" << "screen";
    // A space would split the id into two words on the command line and turn max_size=9 into an
    // option of its own. The whole key is refused; it is not cut down to camera 1.
    QTest::newRow("id of two words") << "camera:1 max_size=9" << int(VideoSource::SCREEN) << "" << "screen";
    QTest::newRow("id with shell syntax") << "camera:1;reboot" << int(VideoSource::SCREEN) << "" << "screen";
    QTest::newRow("id with a substitution") << "camera:$(id)" << int(VideoSource::SCREEN) << "" << "screen";
    // Dots, dashes and underscores are allowed in an id, so refusing shell syntax must not go as
    // far as allowing digits alone.
    QTest::newRow("id with dots and dashes") << "camera:usb-2.1_0" << int(VideoSource::CAMERA_ID) << "usb-2.1_0"
                                             << "camera:usb-2.1_0";
}

// Checks the way from key to source and back, then the stream key built on it: for "R58M" the
// screen gives "R58M" and the back camera "R58M#back".
void TestCameras::sourceKeys()
{
    QFETCH(QString, key);
    QFETCH(int, kind);
    QFETCH(QString, id);
    QFETCH(QString, keyAgain);
    const VideoSource source = VideoSource::fromKey(key);
    QCOMPARE(int(source.kind), kind);
    QCOMPARE(source.cameraId, id);
    QCOMPARE(source.key(), keyAgain);
    // The screen keeps the key its phone's code had before cameras; a camera has its own.
    QCOMPARE(source.streamKey(QStringLiteral("R58M")),
             source.isCamera() ? QStringLiteral("R58M#") + keyAgain : QStringLiteral("R58M"));
}

// Expected lists are complete and in order, since options() is compared as a whole. Each is put
// together from the version, the picture options of the row, the common tail, the sound options
// and the scid, so an option that moves changes every row.
void TestCameras::options_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("listed");
    QTest::addColumn<int>("resolution");
    QTest::addColumn<int>("maxFps");
    QTest::addColumn<QStringList>("sound");
    QTest::addColumn<QStringList>("expected");

    // Sound options are handed to the command ready-made and must come out unchanged. An empty
    // list stands for no sound and becomes "audio=false".
    const QStringList aac{"audio=true", "audio_codec=aac"};
    const QStringList mic = aac + QStringList{"audio_source=mic"};
    const QStringList tail{"capture_orientation=0", "tunnel_forward=true"};
    // Must agree with the scid that options() sets on the command.
    const QString scid = "scid=0000abcd";

    // The screen is bounded by max_size and gets no camera option, although the phone's cameras
    // are listed.
    QTest::newRow("screen, no sound")
        << "screen" << true << 1080 << 60 << QStringList{}
        << QStringList{"3.0.2", "max_size=1080", "video_bit_rate=4000000", "max_fps=60"} + tail
               + QStringList{"audio=false", scid};
    // A frame rate of 0 means no limit was set, so max_fps is left out and not sent as 0.
    QTest::newRow("screen with sound, no frame-rate setting")
        << "screen" << true << 720 << 0 << aac
        << QStringList{"3.0.2", "max_size=720", "video_bit_rate=4000000"} + tail + aac + QStringList{scid};
    // 1920 picks 1920x1080 from the camera's own sizes, so camera_size takes the place of
    // max_size. The camera declares 30 among its rates, so the rate is sent twice: max_fps limits
    // the stream and camera_fps sets the camera.
    QTest::newRow("back camera: declared size and rate, microphone")
        << "back" << true << 1920 << 30 << mic
        << QStringList{"3.0.2", "video_source=camera", "camera_facing=back", "camera_size=1920x1080",
                       "video_bit_rate=4000000", "max_fps=30", "camera_fps=30"}
               + tail + mic + QStringList{scid};
    // The camera declares 15, 24, 30 and 60. 50 is not among them, so camera_fps is left out while
    // max_fps still limits the stream.
    QTest::newRow("back camera: rate not declared")
        << "back" << true << 1280 << 50 << QStringList{}
        << QStringList{"3.0.2", "video_source=camera", "camera_facing=back", "camera_size=1280x720",
                       "video_bit_rate=4000000", "max_fps=50"}
               + tail + QStringList{"audio=false", scid};
    // 1440x1080 is listed for the front camera alone, and 24 is a rate of the back camera but not
    // of this one. Taking the wrong camera's data would show in both options.
    QTest::newRow("front camera: its own sizes and rates")
        << "front" << true << 1440 << 24 << QStringList{}
        << QStringList{"3.0.2", "video_source=camera", "camera_facing=front", "camera_size=1440x1080",
                       "video_bit_rate=4000000", "max_fps=24"}
               + tail + QStringList{"audio=false", scid};
    // camera_id stands in the place of camera_facing; the two do not appear together.
    QTest::newRow("camera by id")
        << "camera:20" << true << 1920 << 30 << QStringList{}
        << QStringList{"3.0.2", "video_source=camera", "camera_id=20", "camera_size=1920x1080",
                       "video_bit_rate=4000000", "max_fps=30", "camera_fps=30"}
               + tail + QStringList{"audio=false", scid};
    // The smallest back size is 640x480, so none fits within 480 and max_size=480 is sent instead
    // of camera_size. The camera itself is still known, so its declared rate of 30 is used.
    QTest::newRow("no size fits: the server chooses within max_size")
        << "back" << true << 480 << 30 << QStringList{}
        << QStringList{"3.0.2", "video_source=camera", "camera_facing=back", "max_size=480",
                       "video_bit_rate=4000000", "max_fps=30", "camera_fps=30"}
               + tail + QStringList{"audio=false", scid};
    // Without a list neither sizes nor rates are known. The stream can still be asked for by
    // facing, with max_size as the bound.
    QTest::newRow("cameras not listed: no size, no camera rate")
        << "front" << false << 1080 << 30 << QStringList{}
        << QStringList{"3.0.2", "video_source=camera", "camera_facing=front", "max_size=1080",
                       "video_bit_rate=4000000", "max_fps=30"}
               + tail + QStringList{"audio=false", scid};
}

// Fills a command the way a row describes it and compares the complete option list.
void TestCameras::options()
{
    QFETCH(QString, source);
    QFETCH(bool, listed);
    QFETCH(int, resolution);
    QFETCH(int, maxFps);
    QFETCH(QStringList, sound);
    QFETCH(QStringList, expected);

    // Joins both samples into one list with cameras 0, 1 and 20. The second text is used from its
    // camera 20 line on, because its own "[server]" lines would end the list and its camera 0
    // would repeat an id.
    const CameraList cameras = CameraList::parse(QString::fromLatin1(backFront) + QString::fromLatin1(external).mid(
                                                     QString::fromLatin1(external).indexOf("    --camera-id=20")));
    ServerCommand command;
    command.resolution = resolution;
    command.bitRate = 4000000;
    command.maxFps = maxFps;
    command.scid = QStringLiteral("0000abcd");
    command.source = VideoSource::fromKey(source);
    // Guards the table itself: a mistyped key would silently become the screen and test the wrong
    // options.
    QCOMPARE(command.source.key(), source);
    const CameraInfo *camera = cameras.cameraFor(command.source);
    // The camera is copied into the command. When it is not set, the command keeps its default
    // CameraInfo, without sizes or rates, which is how an unlisted camera looks.
    if (listed && camera)
        command.camera = *camera;
    command.sound = sound;
    QCOMPARE(command.options(), expected);
}

void TestCameras::listOptions()
{
    // Without cleanup=false the 3.0.2 server deletes the phone's copy of itself after listing.
    const QStringList options = ServerCommand::cameraListOptions();
    // The version has to be first, since the server reads its first argument as the client's
    // version. The other options are checked for presence only, whatever their order.
    QCOMPARE(options.first(), QStringLiteral("3.0.2"));
    QVERIFY(options.contains("list_cameras=true"));
    QVERIFY(options.contains("list_camera_sizes=true"));
    QVERIFY(options.contains("cleanup=false"));
}

// QML reads the kinds and facings by name, and a source's and a camera's properties.
void TestCameras::readableFromQml()
{
    // Must run before the component is created, as the QML text imports the module "VideoSource"
    // that this call registers.
    registerVideoSource();
    QQmlEngine engine;
    CameraInfo front;
    front.id = QStringLiteral("1");
    front.facing = CameraInfo::FRONT;
    front.frameRates = {15, 30};
    // Both objects go in as values inside a QVariant, so QML reads their properties through Qt's
    // meta-object system. A property not declared there would be undefined in QML.
    engine.rootContext()->setContextProperty("source", QVariant::fromValue(VideoSource::byId("20")));
    engine.rootContext()->setContextProperty("camera", QVariant::fromValue(front));
    QQmlComponent component(&engine);
    // The comparisons use ===, so a name that QML does not know makes its property false and fails
    // a check below, even though the component itself still loads.
    component.setData("import QtQml 2.15\nimport VideoSource 1.0\nQtObject {\n"
                      "  property bool byId: source.kind === VideoSource.CAMERA_ID && source.cameraId === \"20\"\n"
                      "  property bool isCamera: source.camera\n"
                      "  property bool front: camera.facing === CameraInfo.FRONT && camera.id === \"1\"\n"
                      "  property int rates: camera.frameRates.length\n"
                      "  property int back: VideoSource.BACK_CAMERA\n}",
                      QUrl());
    // The caller owns what create() returns. Declared after the engine and the component, the
    // object is destroyed before them.
    QScopedPointer<QObject> object(component.create());
    // create() gives null when the QML does not compile; errorString() then tells why.
    QVERIFY2(object, qPrintable(component.errorString()));
    QCOMPARE(object->property("byId").toBool(), true);
    QCOMPARE(object->property("isCamera").toBool(), true);
    QCOMPARE(object->property("front").toBool(), true);
    QCOMPARE(object->property("rates").toInt(), 2);
    QCOMPARE(object->property("back").toInt(), int(VideoSource::BACK_CAMERA));
}

// A failure is read from two facts: what the server printed, and whether the codec header had
// arrived, meaning that the stream had begun.
void TestCameras::failure_data()
{
    QTest::addColumn<QString>("output"); // the server's standard error and output
    QTest::addColumn<bool>("codecHeader");
    QTest::addColumn<int>("kind");

    const QString device = "[server] INFO: Device: [Google] google Pixel 7 (Android 13)\n";
    QTest::newRow("Android 11") << device + "[server] ERROR: Camera mirroring is not supported before Android 12\n"
                                << false << int(CameraFailure::NEEDS_ANDROID_12);
    // The error must be found although more output follows it, here the list of cameras the phone
    // does have.
    QTest::newRow("id not found, with the list after it")
        << device + "[server] ERROR: Camera with id 7 not found\nList of cameras:\n"
                    "    --camera-id=0    (back, 4080x3072, fps=[15, 24, 30, 60])\n"
        << false << int(CameraFailure::ID_NOT_FOUND);
    // The server gives no reason here, so the answer comes from the silence: no known error and no
    // codec header.
    QTest::newRow("no camera of that facing: nothing said") << device + "[server] INFO: something else\n" << false
                                                             << int(CameraFailure::FACING_MISSING);
    // The telling words stand in a Java exception line without the "[server]" mark, so looking at
    // marked lines alone would miss them.
    QTest::newRow("no size, in the stack trace")
        << device + "[server] ERROR: Video encoding error\r\njava.io.IOException: Could not select camera size\r\n"
                    "\tat com.genymobile.scrcpy.video.CameraCapture.prepare(CameraCapture.java:141)\r\n"
        << false << int(CameraFailure::NO_SIZE);
    // A codec header does not rule out a failure: a camera can be lost after the stream has begun.
    QTest::newRow("camera taken while streaming")
        << device + "[server] INFO: Using camera '0'\n[server] WARN: Camera disconnected\n" << true
        << int(CameraFailure::DISCONNECTED);
    // No error here either, as in the row for a missing facing, but the codec header came, so
    // nothing failed.
    QTest::newRow("streamed, then the client left") << device + "[server] INFO: Using camera '0'\n" << true
                                                     << int(CameraFailure::NONE);
    // The same words count when they follow the server's mark, but not when they stand on a line
    // of their own.
    QTest::newRow("words not the server's own") << "Camera disconnected\nCamera with id 3 not found\n" << true
                                                << int(CameraFailure::NONE);
}

void TestCameras::failure()
{
    QFETCH(QString, output);
    QFETCH(bool, codecHeader);
    QFETCH(int, kind);
    QCOMPARE(int(CameraFailure::read(output, codecHeader)), kind);
}

// Runs with a QCoreApplication and no display; the QML above imports QtQml alone and needs no
// window.
QTEST_GUILESS_MAIN(TestCameras)
#include "tst_cameras.moc"
