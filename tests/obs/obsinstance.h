#pragma once
// The real broadcaster (Debian's obs-studio) for a test: a private configuration folder whose
// global.ini turns obs-websocket on at a free port with a password, a 1280x720 canvas and
// one empty scene. Needs an X display (the test runs under xvfb-run) and software OpenGL.
// Main thread; owns the OBS process and its folder, and ends both when it goes.
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class ObsInstance
{
public:
    static constexpr int CanvasWidth = 1280;
    static constexpr int CanvasHeight = 720;

    explicit ObsInstance(const QString &password);
    ~ObsInstance();

    // Starts OBS and waits until its server takes connections; false (with the log) when it
    // does not within `timeoutMs`.
    bool start(int timeoutMs = 90000);
    void stop();
    quint16 port() const { return port_; }
    QString password() const { return password_; }
    QString sceneName() const { return QStringLiteral("Scene"); }
    QString log() const;

private:
    void writeConfig();

    QTemporaryDir dir_;
    QString password_;
    quint16 port_ = 0;
    QProcess process_;
};
