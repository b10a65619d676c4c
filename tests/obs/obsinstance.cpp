/*
 * Runs a real obs process for tests, with its settings, working directory and log all under dir_.
 * The constructor picks a port and writes the configuration, so both are fixed before start()
 * launches the program and polls that port until a TCP connection succeeds. The destructor stops
 * the process, so it ends with the object.
 */
#include "obsinstance.h"

#include "testenv.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTcpSocket>
#include <QTest>

namespace {
void writeFile(const QString &path, const QByteArray &text)
{
    // QFile::open does not create missing folders, so the parent path has to exist first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(text);
}
} // namespace

ObsInstance::ObsInstance(const QString &password) : password_(password)
{
    // Must come before writeConfig(), which writes the port into global.ini.
    port_ = testenv::freeTcpPort();
    writeConfig();
}

ObsInstance::~ObsInstance()
{
    stop();
}

void ObsInstance::writeConfig()
{
    const QString root = dir_.path() + QStringLiteral("/config/obs-studio");
    writeFile(root + QStringLiteral("/global.ini"),
              "[General]\nFirstRun=true\nEnableAutoUpdates=false\n"
              "[Basic]\nProfile=Tavimo\nProfileDir=Tavimo\nSceneCollection=Tavimo\nSceneCollectionFile=Tavimo\n"
              "[OBSWebSocket]\nFirstLoad=false\nServerEnabled=true\nServerPort=" + QByteArray::number(port_) +
              "\nAuthRequired=true\nServerPassword=" + password_.toUtf8() + "\nAlertsEnabled=false\n");
    writeFile(root + QStringLiteral("/basic/profiles/Tavimo/basic.ini"),
              "[General]\nName=Tavimo\n[Video]\nBaseCX=" + QByteArray::number(CanvasWidth) +
              "\nBaseCY=" + QByteArray::number(CanvasHeight) + "\nOutputCX=640\nOutputCY=360\nFPSType=1\nFPSInt=30\n");
    // "Scene" has to match in the current scene, the order list and the source entry; the file
    // name matches SceneCollectionFile in global.ini.
    writeFile(root + QStringLiteral("/basic/scenes/Tavimo.json"),
              R"({"name":"Tavimo","current_scene":"Scene","current_program_scene":"Scene",)"
              R"("scene_order":[{"name":"Scene"}],"sources":[{"id":"scene","versioned_id":"scene","name":"Scene",)"
              R"("uuid":"6d1f3a52-7a3e-4f0b-9d55-1c2f7e0b9a10","settings":{"items":[],"id_counter":0}}]})");
}

bool ObsInstance::start(int timeoutMs)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points obs at the tree from writeConfig() instead of the user's own settings.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
    process_.setProcessEnvironment(env);
    process_.setWorkingDirectory(dir_.path());
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.setStandardOutputFile(dir_.path() + QStringLiteral("/obs.log"));
    process_.start(QStringLiteral("obs"), {QStringLiteral("--disable-updater"), QStringLiteral("--disable-shutdown-check"),
                                           QStringLiteral("--disable-missing-files-check"),
                                           // Another test's OBS may run: no "already running" question.
                                           QStringLiteral("--multi")});
    // This wait is not part of timeoutMs: with 30000, start() can take about 40 seconds.
    if (!process_.waitForStarted(10000))
        return false;
    const QDeadlineTimer deadline(timeoutMs);
    // Also ends early if the process exits, rather than using up the timeout.
    while (!deadline.hasExpired() && process_.state() == QProcess::Running) {
        QTcpSocket probe;
        if (testenv::connectTo(probe, port_))
            return true;
        // Waiting here keeps events running, so process_ can notice an exit.
        QTest::qWait(200);
    }
    return false;
}

void ObsInstance::stop()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate();
    // Allows 15 seconds for an orderly exit before killing.
    if (!process_.waitForFinished(15000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

QString ObsInstance::log() const
{
    QFile f(dir_.path() + QStringLiteral("/obs.log"));
    // Keeps the last 4000 bytes, cut before decoding; an unreadable log gives an empty string.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll().right(4000)) : QString();
}
