// Press of "Add to OBS" to the phone's first picture in the real broadcaster: its screen with
// and without the demuxer options (fpsprobesize=0 timeout=3000000), and its back camera (the
// simulated phone's camera picture) with them, alone and beside the phone's screen playing in
// OBS; five runs each, interleaved.
// Run by hand under a virtual display, after the test clips exist (ctest -R e2e_clips):
//   tests/support/isolated.sh xvfb-run -a build/bench/tavimo-bench-obs [build]
#include "obs/obsadder.h"
#include "obs/obsinput.h"
#include "relay/flvutils.h"
#include "tools/capturesim/captureserver.h"
#include "tools/phonesim/clipcache.h"

#include "obsinstance.h"
#include "testenv.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {
const QString Password = QStringLiteral("bench");

ObsReply call(ObsClient &client, const QString &type, const QJsonObject &data)
{
    ObsReply result;
    bool done = false;
    client.request(type, data, [&](const ObsReply &reply) {
        result = reply;
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return result;
}

bool showsPicture(ObsClient &client, const QString &name)
{
    const ObsReply r = call(client, QStringLiteral("GetSourceScreenshot"),
                            {{QStringLiteral("sourceName"), name}, {QStringLiteral("imageFormat"), QStringLiteral("png")},
                             {QStringLiteral("imageWidth"), 96}});
    const QString data = r.data.value(QStringLiteral("imageData")).toString();
    const QImage image = QImage::fromData(QByteArray::fromBase64(data.section(QLatin1Char(','), 1).toLatin1()));
    int lit = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            lit += qMax(qRed(image.pixel(x, y)), qMax(qGreen(image.pixel(x, y)), qBlue(image.pixel(x, y)))) > 48;
    return image.width() > 0 && lit > image.width() * image.height() / 10;
}

// One press: a fresh stream and a new input (a removed input's name stays taken for a
// while), then screenshots until the picture shows; the input is removed afterwards. Given
// `whilePlaying`, that runs once the picture shows and its figure is the one returned: a press
// measured beside this input.
qint64 onePress(ObsClient &client, FlvUtils &relays, const QVector<StreamPacket> &clip, bool options, int run,
                const VideoSource &source = VideoSource::screen(),
                const std::function<qint64()> &whilePlaying = {})
{
    const QString name = ObsInput::name(QStringLiteral("Bench Phone %1").arg(run), source);
    CaptureServerOptions o;
    o.fps = 30;
    o.loops = 1000;
    CaptureServer phone(clip, o);
    phone.listen();
    const QString serial = source.streamKey(QStringLiteral("bench-%1").arg(run));
    const int port = testenv::freeTcpPort();
    relays.flvServerStart(serial, port, phone.port());

    QElapsedTimer sincePress;
    sincePress.start();
    bool added = false;
    auto *adder = new ObsAdder(&client, name, ObsInput::settings(QStringLiteral("tcp://:%1").arg(port), options), &client);
    QObject::connect(adder, &ObsAdder::finished, [&](ObsOutcome::Outcome outcome, const QString &detail) {
        added = true;
        if (outcome != ObsOutcome::OK)
            std::fprintf(stderr, "add failed: %d %s\n", int(outcome), qPrintable(detail));
    });
    adder->start();
    const QDeadlineTimer deadline(30000);
    qint64 ms = -1;
    while (!deadline.hasExpired()) {
        if (added && showsPicture(client, name)) {
            ms = sincePress.elapsed();
            break;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    if (ms >= 0 && whilePlaying)
        ms = whilePlaying();
    call(client, QStringLiteral("RemoveInput"), {{QStringLiteral("inputName"), name}});
    relays.flvServerStop(serial);
    return ms;
}

qint64 median(QVector<qint64> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}
} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QString build = argc > 1 ? QString::fromLocal8Bit(argv[1]) : testenv::buildDir();
    const QVector<StreamPacket> clip = H264Splitter::packets(testenv::readFile(build + QStringLiteral("/clips/single.h264")));
    if (clip.isEmpty()) {
        std::fprintf(stderr, "no clip in %s/clips (run: ctest -R e2e_clips)\n", qPrintable(build));
        return 2;
    }
    // The camera's picture at the screen clip's size and pace, made as the simulated phone
    // makes it.
    QVector<StreamPacket> cameraClip;
    bool made = false;
    ClipCache clips;
    clips.request(ClipCache::Picture::BackCamera, QSize(1280, 720), 30, 4000000, &clips,
                  [&](const QByteArray &bytes, const QString &error) {
                      cameraClip = H264Splitter::packets(bytes);
                      if (cameraClip.isEmpty())
                          std::fprintf(stderr, "no camera clip: %s\n", qPrintable(error));
                      made = true;
                  });
    while (!made)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (cameraClip.isEmpty())
        return 2;
    ObsInstance obs(Password);
    if (!obs.start()) {
        std::fprintf(stderr, "OBS did not start:\n%s\n", qPrintable(obs.log()));
        return 1;
    }
    ObsClient client;
    client.setServer(QStringLiteral("127.0.0.1"), obs.port(), Password);
    FlvUtils relays;
    const VideoSource back = VideoSource::byKind(VideoSource::BACK_CAMERA);
    QVector<qint64> with, without, camera, besideScreen;
    for (int run = 0; run < 5; ++run) {
        with << onePress(client, relays, clip, true, 4 * run);
        without << onePress(client, relays, clip, false, 4 * run + 1);
        camera << onePress(client, relays, cameraClip, true, 4 * run + 2, back);
        // The same phone's screen and camera, as a streamer has them.
        besideScreen << onePress(client, relays, clip, true, 4 * run + 3, VideoSource::screen(), [&] {
            return onePress(client, relays, cameraClip, true, 4 * run + 3, back);
        });
    }
    QTextStream out(stdout);
    auto row = [&](const char *what, const QVector<qint64> &v) {
        out << what << ": median " << median(v) << " ms, min " << *std::min_element(v.begin(), v.end()) << ", max "
            << *std::max_element(v.begin(), v.end()) << " (";
        for (qint64 ms : v)
            out << ms << ' ';
        out << "ms)\n";
    };
    out << "press of Add to OBS to the first picture in OBS "
        << call(client, QStringLiteral("GetVersion"), {}).data.value(QStringLiteral("obsVersion")).toString()
        << ", 1280x720 clips at 30 fps, 5 runs each\n";
    row("screen, with ffmpeg_options \"fpsprobesize=0 timeout=3000000\"", with);
    row("screen, without ffmpeg_options", without);
    row("back camera, with ffmpeg_options \"fpsprobesize=0 timeout=3000000\"", camera);
    row("back camera beside the phone's screen playing in OBS, with them", besideScreen);
    return 0;
}
