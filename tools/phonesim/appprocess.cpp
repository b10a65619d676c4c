#include "tools/phonesim/appprocess.h"

#include "tools/capturesim/captureserver.h"
#include "tools/phonesim/clipcache.h"
#include "tools/phonesim/phone.h"

#include <QTimer>

#include <limits>

namespace {
// The rate the clip is made and paced at: for a camera the rate asked of it, else the
// client's limit, else 60 for a screen and 30 for a camera.
double frameRate(const ServerOptions &options)
{
    if (options.camera && options.cameraFps > 0)
        return options.cameraFps;
    if (options.maxFps > 0)
        return options.maxFps;
    return options.camera ? 30 : 60;
}

// Android 12: the first the server records a camera on.
constexpr int kCameraSdk = 31;
} // namespace

AppProcess::AppProcess(Phone *phone, QObject *parent) : QObject(parent), m_phone(phone) {}

AppProcess::~AppProcess()
{
    // The shell went away: the server dies with it and frees its socket name.
    delete m_server;
    if (!m_socket.isEmpty())
        m_phone->releaseSocket(m_socket);
}

void AppProcess::fail(const QString &message)
{
    emit standardError(message.toUtf8() + '\n');
    emit finished(1);
}

void AppProcess::end(const QString &lines)
{
    emit standardError(lines.toUtf8() + '\n');
    emit finished(0);
}

void AppProcess::run(const QStringList &words, const QMap<QString, QString> &environment)
{
    // app_process <parent dir> <class> [arguments...]
    if (words.size() < 3) {
        fail(QStringLiteral("Usage: app_process [java-options] cmd-dir start-class-name [options]"));
        return;
    }
    const QString classPath = environment.value(QStringLiteral("CLASSPATH"));
    const QString className = words.at(2);
    const bool jarThere = !classPath.isEmpty() && m_phone->files().file(classPath);
    if (className != QLatin1String(ServerClass) || !jarThere) {
        fail(QStringLiteral("Exception in thread \"main\" java.lang.ClassNotFoundException: "
                            "Didn't find class \"%1\" on path: DexPathList[[zip file \"%2\"]]")
                 .arg(className, classPath));
        return;
    }
    // What the server was started with, for the tests that check the command line.
    emit m_phone->note(QStringLiteral("%1: capture server started with: %2")
                           .arg(m_phone->config().serial, words.mid(3).join(QLatin1Char(' '))));
    QString error;
    if (!ServerOptions::parse(words.mid(3), &m_options, &error)) {
        fail(QStringLiteral("[server] ERROR: ") + error);
        return;
    }
    // The server names the phone first, whatever it does next.
    const QMap<QString, QString> props = m_phone->properties();
    emit standardOutput(QStringLiteral("[server] INFO: Device: [%1] %2 %3 (Android %4)\n")
                            .arg(props.value(QStringLiteral("ro.product.manufacturer")),
                                 props.value(QStringLiteral("ro.product.brand")),
                                 props.value(QStringLiteral("ro.product.model")),
                                 props.value(QStringLiteral("ro.build.version.release")))
                            .toUtf8());
    if (m_options.listCameras) {
        listCameras(classPath);
        return;
    }
    if (m_options.camera && m_phone->config().sdk < kCameraSdk) {
        end(QStringLiteral("[server] ERROR: Camera mirroring is not supported before Android 12"));
        return;
    }
    const QString socket = m_options.socketName();
    if (!m_phone->claimSocket(socket)) {
        fail(QStringLiteral("[server] ERROR: Exception on thread Thread[main,5,main]\n"
                            "java.io.IOException: Address already in use"));
        return;
    }
    m_socket = socket;
    QSize size = m_phone->config().screenSize;
    int picture = int(ClipCache::Picture::Screen);
    if (m_options.camera && !prepareCamera(&size, &picture)) {
        // The connections are taken (the audio one too), the device name sent, then they
        // close: nothing goes out on the audio connection.
        if (m_options.audio)
            m_soundAnswer = AudioAnswer::Aac;
        serveWith({}, {});
        return;
    }
    m_phone->clips()->request(ClipCache::Picture(picture), m_options.videoSize(size), frameRate(m_options),
                              m_options.videoBitRate, this,
                              [this](const QByteArray &clip, const QString &error) { serve(clip, error); });
}

void AppProcess::listCameras(const QString &classPath)
{
    emit standardOutput(
        (QStringLiteral("[server] INFO: ") + m_phone->config().cameras.listMessage(m_options.listCameraSizes) + '\n')
            .toUtf8());
    // The server deletes its own file after a listing unless told not to.
    if (m_options.cleanup)
        m_phone->files().remove(classPath, false);
    emit finished(0);
}

bool AppProcess::prepareCamera(QSize *size, int *picture)
{
    const PhoneCameras &cameras = m_phone->config().cameras;
    if (cameras.denied()) {
        m_startLines = QStringLiteral("[server] ERROR: Video encoding error\n"
                                      "java.io.IOException: android.hardware.camera2.CameraAccessException");
        return false;
    }
    const int index = cameras.select(m_options.cameraId, m_options.cameraFacing);
    if (index < 0) {
        // An unknown id is told with the list; a facing no camera has is not told at all.
        if (!m_options.cameraId.isEmpty())
            m_startLines = QStringLiteral("[server] ERROR: Camera with id %1 not found\n%2")
                               .arg(m_options.cameraId, cameras.listMessage(false));
        return false;
    }
    const PhoneCameras::Camera &camera = cameras.cameras().at(index);
    emit standardOutput(QStringLiteral("[server] INFO: Using camera '%1'\n").arg(camera.id).toUtf8());
    *size = m_options.cameraSize.isValid() ? m_options.cameraSize : cameras.chooseSize(index, m_options.maxSize);
    if (!size->isValid()) {
        m_startLines = QStringLiteral("[server] ERROR: Video encoding error\n"
                                      "java.io.IOException: Could not select camera size\n"
                                      "\tat com.genymobile.scrcpy.video.CameraCapture.prepare(CameraCapture.java)");
        return false;
    }
    *picture = int(camera.facing == QLatin1String("back")    ? ClipCache::Picture::BackCamera
                   : camera.facing == QLatin1String("front") ? ClipCache::Picture::FrontCamera
                                                             : ClipCache::Picture::OtherCamera);
    return true;
}

void AppProcess::serve(const QByteArray &clip, const QString &error)
{
    QString reason = error;
    QVector<StreamPacket> packets;
    if (reason.isEmpty())
        packets = H264Splitter::packets(clip, &reason);
    if (packets.isEmpty()) {
        fail(QStringLiteral("[server] ERROR: ") + reason);
        return;
    }
    // Only a server that captures sends a sound clip; one that does not says why.
    if (m_options.audio) {
        QStringList said;
        m_soundAnswer = m_phone->config().audioAnswer(m_options.playback, &said);
        if (!said.isEmpty())
            emit standardError(said.join(QLatin1Char('\n')).toUtf8() + '\n');
    }
    if (m_soundAnswer != AudioAnswer::Aac) {
        serveWith(std::move(packets), {});
        return;
    }
    const int tone = m_options.mic ? ClipCache::kMicrophoneTone : ClipCache::kPlayedTone;
    m_phone->clips()->requestSound(tone, this, [this, packets](const QByteArray &sound, const QString &soundError) {
        QString why = soundError;
        AacClip tone;
        if (why.isEmpty())
            tone = AdtsSplitter::split(sound, &why);
        if (tone.frames.isEmpty()) {
            fail(QStringLiteral("[server] ERROR: ") + why);
            return;
        }
        serveWith(packets, std::move(tone));
    });
}

void AppProcess::serveWith(QVector<StreamPacket> packets, AacClip sound)
{
    CaptureServerOptions options;
    options.audio = m_soundAnswer;
    options.deviceName = m_phone->config().model;
    options.fps = frameRate(m_options);
    options.control = m_options.control;
    // A phone's encoder runs until the client leaves; the clip loops as long.
    options.loops = std::numeric_limits<int>::max();
    const bool cut = packets.isEmpty();
    if (cut)
        options.fault = CaptureFault::NoCodecHeader;
    m_server = new CaptureServer(std::move(packets), options, this);
    connect(m_server, &CaptureServer::sessionStarted, this, [this, cut] {
        if (!m_startLines.isEmpty())
            emit standardError(m_startLines.toUtf8() + '\n');
        const int takenAfter = m_phone->config().cameraTakenAfterMs;
        if (cut || !m_options.camera || takenAfter < 0)
            return;
        // Another app opens the camera: the server loses it and its stream ends.
        QTimer::singleShot(takenAfter, m_server, [this] {
            emit standardError("[server] WARN: Camera disconnected\n");
            m_server->hangUp();
        });
    });
    m_server->setAudioClip(std::move(sound));
    if (!m_server->listen(QHostAddress::LocalHost, 0)) {
        fail(QStringLiteral("[server] ERROR: cannot open the local socket"));
        return;
    }
    connect(m_server, &CaptureServer::finished, this, &AppProcess::serverEnded);
    m_phone->setSocketPort(m_socket, m_server->port());
    // Making the clip takes a while on a busy machine; a test waits for this line.
    emit m_phone->note(QStringLiteral("%1: capture server ready on %2").arg(m_phone->config().serial, m_socket));
}

void AppProcess::serverEnded()
{
    m_phone->releaseSocket(std::exchange(m_socket, {}));
    m_server->deleteLater();
    emit finished(0);
}
