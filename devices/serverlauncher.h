#pragma once
// The phone's side of a stream, carried out through adb: copying the server file to the phone
// (the staging copy, then the run copy), the tunnel, the capture server from the pool of four,
// and undoing them. It keeps the stage of each connection (which file it holds) and tells
// what the steps gave through its signals; the stream's life belongs to PhoneStreams.
// GUI thread. Uses the runner it is given, which must outlive it.
#include "devices/adbrunner.h"
#include "devices/staging.h"

#include <QHash>
#include <QObject>
#include <QVector>

class ServerLauncher : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPoolSize = 4;
    static constexpr const char *kStagingPath = "/data/local/tmp/tavimo_src.jar";
    static constexpr const char *kRunPath = "/data/local/tmp/tavimo.jar";

    explicit ServerLauncher(AdbRunner &adb, QObject *parent = nullptr);

    // Copies the file (`checksum` names it) to the phone on `serial`: pushed to the staging
    // path, then copied to the run path.
    void stage(const QString &serial, const QString &localPath, const QByteArray &checksum);
    // The stage of `serial`; null before its first copy.
    const staging::Stage *stageOf(const QString &serial) const;
    // Forgets what was copied to `serial` (the connection went).
    void forget(const QString &serial);

    bool poolFree() const;
    // Tunnels `devicePort` to the server's socket and starts the server; false (nothing done)
    // when four servers run already.
    bool launch(const QString &serial, int devicePort, const AdbRunner::ServerRun &run);
    // Removes the tunnel, ends the server `scid` on `serial` and queues a fresh run copy.
    void teardown(const QString &serial, int devicePort, const QString &scid);

signals:
    // The copy of the file has ended on `serial`; `line` is adb's reason when it failed.
    void copyFailed(QString serial, QString line);
    // The run copy queued by a stage or a teardown has finished (well or not).
    void refreshDone(QString serial);
    // The tunnel of the server `scid` on `serial` could not be opened.
    void forwardFailed(QString serial, QString scid, QString line);
    // What the capture server `scid` on `serial` has printed so far.
    void serverSaid(QString serial, QString scid, QString text);
    // The capture server `scid` on `serial` has ended; its error output and output.
    void serverExited(QString serial, QString scid, QString errorOutput, QString output);

private:
    struct Slot {
        int ticket = 0;
        QString serial;
        QString scid;
    };
    struct Push {
        QString serial;
        QByteArray checksum;
    };

    void onFinished(int ticket, AdbRunner::Task task, const QString &serial, const QString &output,
                    const QString &errorOutput);

    AdbRunner &adb_;
    QHash<QString, staging::Stage> stages_;
    QHash<int, Push> pushes_;
    // The scid of each tunnel asked for, by its task's ticket.
    QHash<int, QString> forwards_;
    QVector<Slot> pool_;
};
