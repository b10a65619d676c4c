// The forwarder's handling of its script and its connection, with stand-in scripts and a
// local server in place of the phone, and no sound server: the arguments and environment
// the script gets, failures reaching audioFailed, the event loop running while the script
// does, a stop or a new run calling off the one under way, and a playback without a sink
// reading and dropping what arrives.
#include "audio/audiooutput.h"
#include "audio/audiostream.h"
#include "testenv.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <memory>

namespace {
bool writeScript(const QTemporaryDir &dir, const QByteArray &body)
{
    QFile file(dir.filePath(AudioOutput::scriptName()));
    if (!file.open(QIODevice::WriteOnly) || file.write("#!/bin/sh\n" + body + '\n') < 0)
        return false;
    file.close();
    return file.setPermissions(file.permissions() | QFile::ExeOwner);
}

bool processGone(qint64 pid)
{
    return ::kill(static_cast<pid_t>(pid), 0) != 0;
}

// Gone, or ended and only waiting for a parent to collect it.
bool processEnded(qint64 pid)
{
    if (processGone(pid))
        return true;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    const int state = text.lastIndexOf(')') + 2;
    return state < text.size() && (text.at(state) == 'Z' || text.at(state) == 'X');
}
} // namespace

class AudioOutputTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void argumentsAndEnvironment_data();
    void argumentsAndEnvironment();
    void installReportsSuccess();
    void scriptFailures_data();
    void scriptFailures();
    void eventLoopRunsWhileScriptRuns();
    void stopCallsOffPendingStart();
    void newRunKillsRunningScript();
    void connectFailureReported();
    void lateSocketIsWaitedFor();
    void withoutSinkBytesAreDropped();
    void soundThatStopsEndsThePlayback();
    void scriptPastItsLimitEndsWithItsChildren();

private:
    QString file(const QString &name) const { return m_dir->filePath(name); }
    // The forwarder's script process: its end is the event a run waits for.
    QProcess *script() const { return m_audio->findChild<QProcess *>(); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<AudioOutput> m_audio;
};

void AudioOutputTest::initTestCase()
{
    // No sound server: the default output does not exist, and none may be spawned.
    qputenv("PULSE_SERVER", "unix:/nonexistent/tavimo-no-pulse");
}

void AudioOutputTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_audio = std::make_unique<AudioOutput>(nullptr, m_dir->path());
}

void AudioOutputTest::cleanup()
{
    m_audio.reset();
    m_dir.reset();
}

void AudioOutputTest::argumentsAndEnvironment_data()
{
    QTest::addColumn<bool>("install");
    QTest::addColumn<int>("port");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("start, default port") << false << 0 << QByteArray("serial 1:5555|20189|\n");
    QTest::newRow("start, given port") << false << 23000 << QByteArray("serial 1:5555|23000|\n");
    QTest::newRow("install only") << true << 0 << QByteArray("serial 1:5555|20189|1\n");
}

void AudioOutputTest::argumentsAndEnvironment()
{
    QFETCH(bool, install);
    QFETCH(int, port);
    QFETCH(QByteArray, expected);
    // Exits with failure so that no playback follows; what it was given is what counts.
    QVERIFY(writeScript(*m_dir, "echo \"$1|$2|${SNDCPY_INSTALL_ONLY:-}\" > args; [ $# = 2 ] && exit 1"));
    QSignalSpy failed(m_audio.get(), &AudioOutput::audioFailed);
    const QString serial = QStringLiteral("serial 1:5555");
    if (install)
        m_audio->installonly(serial);
    else if (port)
        QVERIFY(m_audio->start(serial, port));
    else
        QVERIFY(m_audio->start(serial));
    QVERIFY(failed.wait(10000));
    QCOMPARE(testenv::readFile(file(QStringLiteral("args"))), expected);
}

void AudioOutputTest::installReportsSuccess()
{
    QVERIFY(writeScript(*m_dir, "exit 0"));
    QSignalSpy installed(m_audio.get(), &AudioOutput::audioInstalled);
    QSignalSpy failed(m_audio.get(), &AudioOutput::audioFailed);
    m_audio->installonly(QStringLiteral("s1"));
    QVERIFY(installed.wait(10000));
    QCOMPARE(installed.first().first().toString(), QStringLiteral("s1"));
    QCOMPARE(failed.size(), 0);
    QVERIFY(!m_audio->isRunning());
}

void AudioOutputTest::scriptFailures_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<int>("reason");
    QTest::addColumn<QString>("detail");
    QTest::newRow("exit status") << QByteArray("echo working; echo 'sndcpy: installing failed' >&2; exit 4")
                                 << int(AudioOutput::AUDIO_SCRIPT_FAILED) << QStringLiteral("sndcpy: installing failed");
    QTest::newRow("crash") << QByteArray("echo dying; kill -SEGV $$") << int(AudioOutput::AUDIO_SCRIPT_FAILED)
                           << QStringLiteral("dying");
    QTest::newRow("no script") << QByteArray() << int(AudioOutput::AUDIO_SCRIPT_MISSING) << QString();
}

void AudioOutputTest::scriptFailures()
{
    QFETCH(QByteArray, script);
    QFETCH(int, reason);
    QFETCH(QString, detail);
    if (!script.isEmpty())
        QVERIFY(writeScript(*m_dir, script));
    QSignalSpy failed(m_audio.get(), &AudioOutput::audioFailed);
    const bool launched = m_audio->start(QStringLiteral("s1"));
    QCOMPARE(launched, !script.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 10000);
    QCOMPARE(failed.first().at(0).toString(), QStringLiteral("s1"));
    QCOMPARE(failed.first().at(1).toInt(), reason);
    if (!detail.isNull())
        QCOMPARE(failed.first().at(2).toString(), detail);
    QVERIFY(!m_audio->isRunning());
}

void AudioOutputTest::eventLoopRunsWhileScriptRuns()
{
    // The script ends only once the test, which needs its event loop for that, lets it.
    QTcpServer phone;
    QVERIFY(phone.listen(QHostAddress::LocalHost));
    QVERIFY(writeScript(*m_dir, "while [ ! -e go ]; do sleep 0.05; done"));
    QVERIFY(m_audio->start(QStringLiteral("s1"), phone.serverPort()));
    QVERIFY(!m_audio->isRunning());
    QTimer::singleShot(100, this, [this] { QFile(file(QStringLiteral("go"))).open(QIODevice::WriteOnly); });
    QTRY_VERIFY_WITH_TIMEOUT(m_audio->isRunning(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(phone.hasPendingConnections(), 5000);
}

void AudioOutputTest::stopCallsOffPendingStart()
{
    QTcpServer phone;
    QVERIFY(phone.listen(QHostAddress::LocalHost));
    QVERIFY(writeScript(*m_dir, "while [ ! -e go ]; do sleep 0.05; done"));
    QSignalSpy running(m_audio.get(), &AudioOutput::runningChanged);
    QSignalSpy failed(m_audio.get(), &AudioOutput::audioFailed);
    QSignalSpy ended(script(), qOverload<int, QProcess::ExitStatus>(&QProcess::finished));
    QVERIFY(m_audio->start(QStringLiteral("s1"), phone.serverPort()));
    m_audio->stop();
    QFile(file(QStringLiteral("go"))).open(QIODevice::WriteOnly);
    // The forwarder has handled the script's end (it heard of it first): no playback began.
    QVERIFY(ended.wait(10000));
    QCOMPARE(ended.first().at(0).toInt(), 0);
    QCOMPARE(running.size(), 0);
    QCOMPARE(failed.size(), 0);
    QVERIFY(!m_audio->isRunning());
    QVERIFY(!phone.hasPendingConnections());
}

void AudioOutputTest::newRunKillsRunningScript()
{
    QVERIFY(writeScript(*m_dir, "echo $$ > pid$SNDCPY_INSTALL_ONLY; while [ ! -e go ]; do sleep 0.05; done; exit 1"));
    QSignalSpy failed(m_audio.get(), &AudioOutput::audioFailed);
    QSignalSpy ended(script(), qOverload<int, QProcess::ExitStatus>(&QProcess::finished));
    QVERIFY(m_audio->start(QStringLiteral("s1")));
    QTRY_VERIFY_WITH_TIMEOUT(!testenv::readFile(file(QStringLiteral("pid"))).trimmed().isEmpty(), 10000);
    const qint64 first = testenv::readFile(file(QStringLiteral("pid"))).trimmed().toLongLong();
    m_audio->installonly(QStringLiteral("s1"));
    QVERIFY(processGone(first));
    QTRY_VERIFY_WITH_TIMEOUT(!testenv::readFile(file(QStringLiteral("pid1"))).trimmed().isEmpty(), 10000);
    QFile(file(QStringLiteral("go"))).open(QIODevice::WriteOnly);
    // Both runs have ended (the forwarder heard of each first); only the install run, which
    // replaced the start, reported its end.
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 2, 10000);
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first().at(1).toInt(), int(AudioOutput::AUDIO_SCRIPT_FAILED));
}

// Nothing ever answers: tried for 10 s, then reported, and the forwarder is idle again.
void AudioOutputTest::connectFailureReported()
{
    QVERIFY(writeScript(*m_dir, "exit 0"));
    QSignalSpy failed(m_audio.get(), &AudioOutput::audioFailed);
    const testenv::HeldPort held;
    const quint16 port = held.port();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^AudioOutput::no sound came from the phone after"));
    QElapsedTimer clock;
    clock.start();
    QVERIFY(m_audio->start(QStringLiteral("s1"), port));
    QCOMPARE(m_audio->state(), AudioOutput::AUDIO_STARTING);
    QCOMPARE(m_audio->serial(), QStringLiteral("s1"));
    QVERIFY(failed.wait(AudioStream::ConnectWindowMs + 20000));
    QVERIFY(clock.elapsed() >= AudioStream::ConnectWindowMs);
    QCOMPARE(failed.first().at(1).toInt(), int(AudioOutput::AUDIO_CONNECT_FAILED));
    QCOMPARE(failed.first().at(2).toString(), QStringLiteral("127.0.0.1:%1").arg(port));
    QCOMPARE(m_audio->state(), AudioOutput::AUDIO_IDLE);
    QVERIFY(!m_audio->isRunning());
}

// As adb's forward does before the phone's app listens: connections are accepted and closed
// at once for a while, then one stays and carries sound. The forwarder waits for it.
void AudioOutputTest::lateSocketIsWaitedFor()
{
    QTcpServer phone;
    QVERIFY(phone.listen(QHostAddress::LocalHost));
    QElapsedTimer clock;
    clock.start();
    int refused = 0;
    QTcpSocket *link = nullptr;
    connect(&phone, &QTcpServer::newConnection, this, [&] {
        while (QTcpSocket *socket = phone.nextPendingConnection()) {
            if (clock.elapsed() < 1500) {
                ++refused;
                socket->close();
                socket->deleteLater();
            } else if (!link) {
                link = socket;
                link->write(QByteArray(4800, '\x01'));
            }
        }
    });
    QVERIFY(writeScript(*m_dir, "exit 0"));
    QSignalSpy failed(m_audio.get(), &AudioOutput::audioFailed);
    QSignalSpy states(m_audio.get(), &AudioOutput::stateChanged);
    QTest::ignoreMessage(QtWarningMsg, "AudioOutput::audio format not supported, cannot play audio.");
    QVERIFY(m_audio->start(QStringLiteral("s1"), phone.serverPort()));
    QTRY_COMPARE_WITH_TIMEOUT(m_audio->state(), AudioOutput::AUDIO_PLAYING, 10000);
    QCOMPARE(m_audio->serial(), QStringLiteral("s1"));
    QVERIFY2(refused >= 2, qPrintable(QString::number(refused)));
    QCOMPARE(failed.count(), 0);
    m_audio->stop();
    QCOMPARE(m_audio->state(), AudioOutput::AUDIO_IDLE);
    QCOMPARE(m_audio->serial(), QString());
}

void AudioOutputTest::withoutSinkBytesAreDropped()
{
    QTcpServer phone;
    QVERIFY(phone.listen(QHostAddress::LocalHost));
    QVERIFY(writeScript(*m_dir, "exit 0"));
    QTest::ignoreMessage(QtWarningMsg, "AudioOutput::audio format not supported, cannot play audio.");
    QVERIFY(m_audio->start(QStringLiteral("s1"), phone.serverPort()));
    QTRY_VERIFY_WITH_TIMEOUT(phone.hasPendingConnections(), 10000);
    QTcpSocket *link = phone.nextPendingConnection();
    // Far more than the kernel's socket buffers hold: it all leaves only if the far end reads.
    const QByteArray second(48000 * 4, '\x01');
    for (int i = 0; i < 64 * 1024 * 1024 / second.size(); ++i)
        link->write(second);
    QTRY_COMPARE_WITH_TIMEOUT(link->bytesToWrite(), qint64(0), 30000);
    QVERIFY(m_audio->isRunning());
}

// The phone's app ends (or the phone goes) after its sound came: the playback ends and says so,
// and the state no longer says the phone plays.
void AudioOutputTest::soundThatStopsEndsThePlayback()
{
    QTcpServer phone;
    QVERIFY(phone.listen(QHostAddress::LocalHost));
    QVERIFY(writeScript(*m_dir, "exit 0"));
    QSignalSpy failed(m_audio.get(), &AudioOutput::audioFailed);
    QTest::ignoreMessage(QtWarningMsg, "AudioOutput::audio format not supported, cannot play audio.");
    QVERIFY(m_audio->start(QStringLiteral("s1"), phone.serverPort()));
    QTRY_VERIFY_WITH_TIMEOUT(phone.hasPendingConnections(), 10000);
    std::unique_ptr<QTcpSocket> link(phone.nextPendingConnection());
    link->write(QByteArray(9600, '\x01'));
    QTRY_COMPARE_WITH_TIMEOUT(m_audio->state(), AudioOutput::AUDIO_PLAYING, 10000);
    QCOMPARE(failed.count(), 0);
    link->close();
    QTRY_COMPARE_WITH_TIMEOUT(m_audio->state(), AudioOutput::AUDIO_IDLE, 10000);
    QVERIFY(!m_audio->isRunning());
    QCOMPARE(m_audio->serial(), QString());
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 10000);
    QCOMPARE(failed.first().at(0).toString(), QStringLiteral("s1"));
    QCOMPARE(failed.first().at(1).toInt(), int(AudioOutput::AUDIO_ENDED));
    QCOMPARE(failed.first().at(2).toString(), QStringLiteral("127.0.0.1:%1").arg(phone.serverPort()));
}

// A script that outlives its limit is ended with what it started (sndcpy's adb commands).
void AudioOutputTest::scriptPastItsLimitEndsWithItsChildren()
{
    QVERIFY(writeScript(*m_dir, "echo $$ > script; sleep 600 & echo $! > child; wait"));
    // Long enough for the script to note its pids on a loaded machine, short for the test.
    m_audio->setScriptTimeout(5000);
    QSignalSpy failed(m_audio.get(), &AudioOutput::audioFailed);
    QVERIFY(m_audio->start(QStringLiteral("s1")));
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 20000);
    QCOMPARE(failed.first().at(1).toInt(), int(AudioOutput::AUDIO_SCRIPT_TIMEOUT));
    QCOMPARE(m_audio->state(), AudioOutput::AUDIO_IDLE);
    const qint64 scriptPid = testenv::readFile(file(QStringLiteral("script"))).trimmed().toLongLong();
    const qint64 childPid = testenv::readFile(file(QStringLiteral("child"))).trimmed().toLongLong();
    QVERIFY(scriptPid > 0 && childPid > 0);
    QTRY_VERIFY_WITH_TIMEOUT(processEnded(scriptPid), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(processEnded(childPid), 10000);
    QCOMPARE(script()->state(), QProcess::NotRunning);
    QCOMPARE(failed.count(), 1);
}

QTEST_GUILESS_MAIN(AudioOutputTest)
#include "tst_audiooutput.moc"
