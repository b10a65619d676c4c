#pragma once
// Plays one phone's sound on the default output. start() runs the sndcpy script beside the
// program (serial and port as its arguments), which installs and starts the phone's audio
// app and forwards the port to it; when the script has ended well, a playback connects to
// 127.0.0.1:port and plays the raw stream. Only one phone plays at a time.
// The script runs without blocking the caller's event loop: start() returns once the
// script is launched, the playback begins when the script has ended, and any failure is
// reported through audioFailed for the user to see. `state` and `serial` say which phone's
// sound is starting (script and connection attempts) or playing (its first bytes came).
// A script past its time limit is ended with the adb commands it started. A playback whose
// sound stops after it came ends, and says so (AUDIO_ENDED).
// Lives on the GUI thread and owns the script process (a child, so that its end can be
// watched), the socket thread and, through it, the playback (which lives on the socket
// thread and is deleted when the thread finishes).
#include "audio/scriptprocess.h"

#include <QElapsedTimer>
#include <QObject>
#include <QProcess>
#include <QThread>
#include <QTimer>

class AudioOutput : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool running READ isRunning NOTIFY runningChanged)
    Q_PROPERTY(AudioState state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString serial READ serial NOTIFY stateChanged)
public:
    enum AudioState {
        AUDIO_IDLE = 0,
        AUDIO_STARTING = 1, // the script or the connection attempts run
        AUDIO_PLAYING = 2,  // the phone's sound has come
    };
    Q_ENUM(AudioState)

    // Why a start or an install failed (audioFailed's reason).
    enum AudioFailure {
        AUDIO_SCRIPT_MISSING = 1,   // no script beside the program, or it could not be started
        AUDIO_SCRIPT_FAILED = 2,    // the script reported a failure (detail: its last message)
        AUDIO_SCRIPT_TIMEOUT = 3,   // the script did not end within 30 s
        AUDIO_CONNECT_FAILED = 4,   // no sound came on the forwarded port within 10 s
        AUDIO_APP_MISSING = 5,      // the phone lacks the app and no app file is at hand
        AUDIO_ENDED = 6,            // the sound stopped after it had come (the app ended, the phone went)
    };
    Q_ENUM(AudioFailure)

    static constexpr int DefaultPort = 20189;
    static constexpr int ScriptTimeoutMs = 30000;
    // The sound app's file; the one in the user's data folder goes first, then the script's own.
    static constexpr const char *AppFileName = "sndcpy.apk";
    // The script's exit status when it has no app file to install.
    static constexpr int ScriptNoAppStatus = 3;

    // scriptDir: where the script lies (the program's folder unless told otherwise); dataDir:
    // the user's data folder, where a fetched app file lies.
    explicit AudioOutput(QObject *parent = nullptr, const QString &scriptDir = QString(),
                         const QString &dataDir = QString());
    ~AudioOutput() override;

    // False when the script could not be launched (audioFailed has then been emitted).
    Q_INVOKABLE bool start(const QString &serial, int port = DefaultPort);
    // Installs the phone's audio app (again) and nothing else.
    Q_INVOKABLE void installonly(const QString &serial, int port = DefaultPort);
    Q_INVOKABLE void stop();
    // For tests: a shorter limit than ScriptTimeoutMs for the script.
    void setScriptTimeout(int ms) { m_scriptTimeoutMs = ms; }

    bool isRunning() const { return m_running; }
    AudioState state() const { return m_state; }
    // The phone whose sound is starting or playing; empty when idle.
    QString serial() const { return m_state == AUDIO_IDLE ? QString() : m_serial; }
    static QString scriptName();

signals:
    void connectTo(int port);
    void runningChanged(bool running);
    void stateChanged();
    void audioFailed(QString serial, int reason, QString detail);
    // installonly() has put the app on the phone.
    void audioInstalled(QString serial);

private:
    enum class Purpose { None, Start, Install };

    bool runScript(const QString &serial, int port, Purpose purpose);
    void scriptOutput(QProcess::ProcessChannel channel);
    void scriptFinished(int exitCode, QProcess::ExitStatus status);
    void scriptTimedOut();
    void fail(int reason, const QString &detail);
    void openPlayback(int port);
    void setRunning(bool running);
    void setState(AudioState state);

    QString m_scriptDir;
    QString m_dataDir;
    ScriptProcess m_script;
    QTimer m_scriptTimer;
    int m_scriptTimeoutMs = ScriptTimeoutMs;
    // Counts the playbacks opened: a report of an earlier one that arrives late is ignored.
    quint64 m_playback = 0;
    QElapsedTimer m_cost;
    // What the running script is for; None once it has been dealt with.
    Purpose m_purpose = Purpose::None;
    QString m_serial;
    int m_port = DefaultPort;
    QString m_lastMessage;
    QThread m_socketThread;
    bool m_running = false;
    AudioState m_state = AUDIO_IDLE;
};
