/*
 * Runs one script at a time and turns its end into a playback, an install report or a failure.
 * runScript() records in m_purpose what the run is for; the script's end, its time limit and a
 * failed launch each look there first and do nothing on None, which is how a replaced or cancelled
 * run is silenced. A good start goes on to openPlayback(), whose AudioStream works on the socket
 * thread and reports back through queued signals. stop() joins that thread, so playbacks do not
 * overlap.
 */
#include "audio/audiooutput.h"

#include "audio/audiostream.h"
#include "util/appdata.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMetaEnum>
#include <QProcessEnvironment>

AudioOutput::AudioOutput(QObject *parent, const QString &scriptDir, const QString &dataDir)
    : QObject(parent), m_scriptDir(scriptDir.isEmpty() ? QCoreApplication::applicationDirPath() : scriptDir),
      m_dataDir(dataDir.isEmpty() ? appDataDir() : dataDir), m_script(this)
{
    m_socketThread.setObjectName(QStringLiteral("AudioOutput"));
    m_script.setWorkingDirectory(QDir::toNativeSeparators(m_scriptDir));
    connect(&m_script, &QProcess::readyReadStandardOutput, this, [this] { scriptOutput(QProcess::StandardOutput); });
    connect(&m_script, &QProcess::readyReadStandardError, this, [this] { scriptOutput(QProcess::StandardError); });
    connect(&m_script, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this, &AudioOutput::scriptFinished);
    // Only a failed launch is handled here: QProcess then sends no finished(), while a crash does
    // and reaches scriptFinished().
    connect(&m_script, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart || m_purpose == Purpose::None)
            return;
        qWarning() << "AudioOutput::start sndcpy.bat failed";
        fail(AUDIO_SCRIPT_MISSING, m_script.errorString());
    });
    m_scriptTimer.setSingleShot(true);
    connect(&m_scriptTimer, &QTimer::timeout, this, &AudioOutput::scriptTimedOut);
}

AudioOutput::~AudioOutput()
{
    // Cut off first, since endTree() waits for the script, whose finished() would otherwise call
    // back into an object being destroyed. stop() then joins the socket thread, which must not be
    // running when its QThread is destroyed.
    m_script.disconnect(this);
    m_script.endTree();
    stop();
}

QString AudioOutput::scriptName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("sndcpy.bat");
#else
    return QStringLiteral("sndcpy");
#endif
}

bool AudioOutput::start(const QString &serial, int port)
{
    // Passing through AUDIO_IDLE makes a switch from one phone to another send stateChanged, which
    // is also the notify signal of serial.
    stop();
    m_cost.start();
    qInfo().noquote() << "AudioOutput::run sndcpy cost:" << serial << port;
    const bool launched = runScript(serial, port, Purpose::Start);
    if (launched)
        setState(AUDIO_STARTING);
    return launched;
}

void AudioOutput::installonly(const QString &serial, int port)
{
    runScript(serial, port, Purpose::Install);
}

bool AudioOutput::runScript(const QString &serial, int port, Purpose purpose)
{
    if (m_script.state() != QProcess::NotRunning) {
        // A new request replaces the one under way, which is then no longer reported.
        m_purpose = Purpose::None;
        // Blocks for up to 1 s, and finished() can arrive inside that wait, so the purpose has to
        // be cleared before it.
        m_script.endTree();
    }
    m_purpose = purpose;
    m_serial = serial;
    m_port = port;
    m_lastMessage.clear();
    // The script is started by its full path: a script of that name elsewhere on the
    // search path must never run in its place.
    const QString script = QDir(m_scriptDir).filePath(scriptName());
    if (!QFileInfo(script).isFile()) {
        qWarning() << "AudioOutput::start sndcpy.bat failed";
        fail(AUDIO_SCRIPT_MISSING, QDir::toNativeSeparators(script));
        return false;
    }
    // Both variables are either set or removed, so a value inherited from the program's own
    // environment cannot turn a start into an install or name another app file.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (purpose == Purpose::Install)
        environment.insert(QStringLiteral("SNDCPY_INSTALL_ONLY"), QStringLiteral("1"));
    else
        environment.remove(QStringLiteral("SNDCPY_INSTALL_ONLY"));
    // A fetched app file (no root needed) goes before the one beside the script.
    const QString fetchedApp = QDir(m_dataDir).filePath(QString::fromLatin1(AppFileName));
    if (QFileInfo(fetchedApp).isFile())
        environment.insert(QStringLiteral("SNDCPY_APK"), QDir::toNativeSeparators(fetchedApp));
    else
        environment.remove(QStringLiteral("SNDCPY_APK"));
    m_script.setProcessEnvironment(environment);
    m_script.start(script, {serial, QString::number(port)}, QIODevice::ReadWrite);
    m_scriptTimer.start(m_scriptTimeoutMs);
    return true;
}

void AudioOutput::scriptOutput(QProcess::ProcessChannel channel)
{
    m_script.setReadChannel(channel);
    const QByteArray text = m_script.readAll();
    m_script.setReadChannel(QProcess::StandardOutput);
    qInfo().noquote() << "AudioOutput::" + QString::fromLocal8Bit(text);
    // The script's last words say why it failed, when it does.
    const QStringList lines = QString::fromLocal8Bit(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Searched from the end for a line with text: "Failed\r\n\r\n" splits into "Failed\r" and
    // "\r", the second trims to nothing, and "Failed" is kept. Output of blank lines alone keeps
    // the earlier message.
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        if (!it->trimmed().isEmpty()) {
            m_lastMessage = it->trimmed();
            break;
        }
    }
}

void AudioOutput::scriptFinished(int exitCode, QProcess::ExitStatus status)
{
    m_scriptTimer.stop();
    const Purpose purpose = std::exchange(m_purpose, Purpose::None);
    if (purpose == Purpose::None)
        return;
    if (purpose == Purpose::Start)
        qInfo().noquote() << "AudioOutput::run sndcpy cost:" << m_cost.elapsed() << "milliseconds";
    // Tested before the general case, which status 3 would also match. A status of 1 or a crash
    // gives AUDIO_SCRIPT_FAILED; 0 goes on to the playback or the install report.
    if (status == QProcess::NormalExit && exitCode == ScriptNoAppStatus) {
        fail(AUDIO_APP_MISSING, m_lastMessage);
        return;
    }
    if (status == QProcess::CrashExit || exitCode != 0) {
        fail(AUDIO_SCRIPT_FAILED, m_lastMessage);
        return;
    }
    if (purpose == Purpose::Start)
        openPlayback(m_port);
    else
        emit audioInstalled(m_serial);
}

void AudioOutput::scriptTimedOut()
{
    if (m_purpose == Purpose::None)
        return;
    qWarning() << "AudioOutput::sndcpy.bat crashed";
    // Reported first: its end, which follows, belongs to no run any more.
    fail(AUDIO_SCRIPT_TIMEOUT, m_lastMessage);
    m_script.endTree();
}

void AudioOutput::fail(int reason, const QString &detail)
{
    // A failed install leaves a start under way alone; anything else ends the start.
    if (m_purpose != Purpose::Install)
        setState(AUDIO_IDLE);
    m_purpose = Purpose::None;
    m_scriptTimer.stop();
    emit audioFailed(m_serial, reason, detail);
}

void AudioOutput::openPlayback(int port)
{
    // Made without a parent, as moveToThread() requires. Its work begins through the queued
    // connectTo signal, so its socket and sink are created on the socket thread.
    auto *stream = new AudioStream;
    stream->moveToThread(&m_socketThread);
    connect(&m_socketThread, &QThread::finished, stream, &QObject::deleteLater);
    connect(this, &AudioOutput::connectTo, stream, &AudioStream::connectTo);
    const QString serial = m_serial;
    // If playback 1 was stopped and 2 opened, a queued report from 1 finds m_playback at 2 and is
    // dropped. With no successor, m_running is false and drops it too.
    const quint64 playback = ++m_playback;
    // Queued from the socket thread: a report of a playback already replaced is not this one's.
    const auto ends = [this, serial, playback](int reason, int endedPort) {
        if (playback != m_playback || !m_running)
            return;
        // Stopped before the signal, so a slot that calls start() at once does not have its new
        // run called off here.
        stop();
        emit audioFailed(serial, reason, QStringLiteral("127.0.0.1:%1").arg(endedPort));
    };
    connect(stream, &AudioStream::connectFailed, this, [ends](int failedPort) { ends(AUDIO_CONNECT_FAILED, failedPort); });
    connect(stream, &AudioStream::ended, this, [ends](int endedPort) { ends(AUDIO_ENDED, endedPort); });
    connect(stream, &AudioStream::started, this, [this, playback] {
        if (playback == m_playback && m_running)
            setState(AUDIO_PLAYING);
    });
    m_socketThread.start(QThread::currentThread()->priority());
    emit connectTo(port);
    setRunning(true);
}

void AudioOutput::stop()
{
    // A start still waiting for its script is called off: nothing may play after a stop.
    if (m_purpose == Purpose::Start)
        m_purpose = Purpose::None;
    setState(AUDIO_IDLE);
    if (!m_running)
        return;
    // Blocks until the thread has ended. The stream is deleted as the thread finishes, so its
    // socket and sink are gone when wait() returns.
    if (m_socketThread.isRunning()) {
        m_socketThread.quit();
        m_socketThread.wait();
    }
    setRunning(false);
}

void AudioOutput::setState(AudioState state)
{
    if (m_state == state)
        return;
    m_state = state;
    qInfo().noquote() << "AudioOutput::state" << QMetaEnum::fromType<AudioState>().valueToKey(state) << m_serial;
    emit stateChanged();
}

void AudioOutput::setRunning(bool running)
{
    if (m_running == running)
        return;
    m_running = running;
    emit runningChanged(running);
}
