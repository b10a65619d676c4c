#pragma once
// "app_process" on the simulated phone. It runs one program only, the capture server
// (com.genymobile.scrcpy.Server), and only when the class path names a file that is on
// the phone; everything else fails at once as a missing class does. The server listens on
// its local socket until its client leaves, then the process ends. It lists the phone's
// cameras and records from one as the 3.0.2 server does, its errors included.
// Owned by the shell that started it; lives on the phone's thread.
#include "tools/capturesim/adtssplitter.h"
#include "tools/capturesim/captureserver.h"
#include "tools/capturesim/h264splitter.h"
#include "tools/phonesim/serveroptions.h"

#include <QMap>
#include <QObject>
#include <QPointer>

class Phone;

class AppProcess : public QObject
{
    Q_OBJECT
public:
    AppProcess(Phone *phone, QObject *parent = nullptr);
    ~AppProcess() override;

    // words: "app_process" and its arguments; environment: the command's assignments.
    void run(const QStringList &words, const QMap<QString, QString> &environment);

    static constexpr const char *ServerClass = "com.genymobile.scrcpy.Server";

signals:
    void standardOutput(const QByteArray &text);
    void standardError(const QByteArray &text);
    void finished(int exitCode);

private:
    void fail(const QString &message);
    // Ends as the server does after an error it reports itself: exit status 0.
    void end(const QString &lines);
    void listCameras(const QString &classPath);
    // The camera, its recording size and the clip's picture; false when the capture cannot
    // start, with what the server says then in m_startLines.
    bool prepareCamera(QSize *size, int *picture);
    void serve(const QByteArray &clip, const QString &error);
    void serveWith(QVector<StreamPacket> packets, AacClip sound);
    void serverEnded();

    Phone *m_phone;
    ServerOptions m_options;
    QString m_socket;
    QPointer<CaptureServer> m_server;
    // What the server prints once its client has connected: the reason the capture could
    // not start, in which case the codec header never goes out.
    QString m_startLines;
    // The answer on the audio connection; Off without audio=true.
    AudioAnswer m_soundAnswer = AudioAnswer::Off;
};
