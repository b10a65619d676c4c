/*
 * Runs a PulseAudio daemon for the length of a test and captures what its sink plays through a
 * parec child. Recorded bytes enter m_recorded only through collect(), which the recorder's read
 * signal triggers and callers may also call themselves. start() has to succeed before
 * startRecording(), and stopRecording() takes the last output before it drops the process.
 */
#include "pulsefixture.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QStandardPaths>
#include <QThread>
#include <chrono>
#include <csignal>
#include <sys/prctl.h>

namespace {
qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Blocks until the command ends; a failed start, a crash and a run over 20 s all give -1, so 0
// alone means success.
int runPulse(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("pulseaudio"), arguments);
    if (!process.waitForFinished(20000))
        return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}
} // namespace

// Runs in the child between fork and exec, and the setting survives the exec. The kernel sends the
// signal when the thread that forked the child ends, so that thread has to outlive the children.
void PulseFixture::Child::setupChildProcess()
{
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
}

PulseFixture::~PulseFixture()
{
    // The recorder goes first, while its server still runs, so parec can end in an orderly way.
    if (m_recorder)
        stopRecording();
    if (m_server) {
        m_server->terminate();
        if (!m_server->waitForFinished(5000)) {
            m_server->kill();
            m_server->waitForFinished(2000);
        }
    }
}

bool PulseFixture::start()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("parec")).isEmpty()) {
        qWarning("pulseaudio or parec is missing (packages pulseaudio, pulseaudio-utils)");
        return false;
    }
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        qWarning("no private XDG_RUNTIME_DIR: run the test through tests/support/isolated.sh");
        return false;
    }
    // The test's sound clients (parec, Qt's output) reach this server only, never the machine's.
    qputenv("PULSE_SERVER", "unix:" + qgetenv("XDG_RUNTIME_DIR") + "/pulse/native");
    // -n: no default configuration, so nothing but the null sink and the local socket.
    m_server = std::make_unique<Child>();
    m_server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_server->start(QStringLiteral("pulseaudio"),
                    {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                     QStringLiteral("--load=module-null-sink sink_name=tv"), QStringLiteral("--load=module-native-protocol-unix")});
    if (!m_server->waitForStarted(10000)) {
        qWarning("pulseaudio did not start");
        return false;
    }
    const QDeadlineTimer deadline(10000);
    // A daemon that exits early ends the wait at once instead of using up the deadline.
    while (!deadline.hasExpired() && m_server->state() == QProcess::Running) {
        if (runPulse({QStringLiteral("--check")}) == 0)
            return true;
        QThread::msleep(50);
    }
    qWarning("pulseaudio did not answer");
    return false;
}

bool PulseFixture::startRecording()
{
    m_recorded.clear();
    m_chunks.clear();
    m_recorder = std::make_unique<Child>();
    m_recorder->start(QStringLiteral("parec"),
                      {QStringLiteral("-d"), QStringLiteral("tv.monitor"), QStringLiteral("--latency-msec=20"),
                       QStringLiteral("--format=s16le"), QStringLiteral("--rate=48000"), QStringLiteral("--channels=2"),
                       QStringLiteral("--file-format=raw")});
    // Connecting after start() loses no output, as the signal comes only from the event loop or a
    // waitFor call.
    QObject::connect(m_recorder.get(), &QProcess::readyReadStandardOutput, [this] { collect(); });
    return m_recorder->waitForStarted(5000);
}

void PulseFixture::collect()
{
    if (!m_recorder)
        return;
    const QByteArray data = m_recorder->readAllStandardOutput();
    if (data.isEmpty())
        return;
    m_recorded += data;
    // With reads of 3840 bytes (20 ms), the first chunks end at 3840 and 7680.
    m_chunks.append({steadyNs(), m_recorded.size()});
}

QByteArray PulseFixture::stopRecording()
{
    if (!m_recorder)
        return m_recorded;
    if (m_recorder->state() != QProcess::NotRunning) {
        // SIGINT: parec writes what it holds and ends.
        ::kill(static_cast<pid_t>(m_recorder->processId()), SIGINT);
        if (!m_recorder->waitForFinished(5000)) {
            m_recorder->kill();
            m_recorder->waitForFinished(2000);
        }
    }
    // Output still unread belongs to the process object, so it is taken before the reset.
    collect();
    m_recorder.reset();
    return m_recorded;
}
