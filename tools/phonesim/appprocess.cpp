#include "tools/phonesim/appprocess.h"

#include "tools/capturesim/captureserver.h"
#include "tools/phonesim/clipcache.h"
#include "tools/phonesim/phone.h"

#include <limits>

namespace {
// The rate the clip is made and paced at: the client's limit, or 60 without one.
double frameRate(const ServerOptions &options) { return options.maxFps > 0 ? options.maxFps : 60; }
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
    const QString socket = m_options.socketName();
    if (!m_phone->claimSocket(socket)) {
        fail(QStringLiteral("[server] ERROR: Exception on thread Thread[main,5,main]\n"
                            "java.io.IOException: Address already in use"));
        return;
    }
    m_socket = socket;
    const QMap<QString, QString> props = m_phone->properties();
    emit standardOutput(QStringLiteral("[server] INFO: Device: [%1] %2 %3 (Android %4)\n")
                            .arg(props.value(QStringLiteral("ro.product.manufacturer")),
                                 props.value(QStringLiteral("ro.product.brand")),
                                 props.value(QStringLiteral("ro.product.model")),
                                 props.value(QStringLiteral("ro.build.version.release")))
                            .toUtf8());
    m_phone->clips()->request(m_options.videoSize(m_phone->config().screenSize), frameRate(m_options),
                              m_options.videoBitRate, this,
                              [this](const QByteArray &clip, const QString &error) { serve(clip, error); });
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
    m_phone->clips()->requestSound(this, [this, packets](const QByteArray &sound, const QString &soundError) {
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
    m_server = new CaptureServer(std::move(packets), options, this);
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
