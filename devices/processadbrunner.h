#pragma once
// AdbRunner over the real adb: one AdbProcess for the queue and one per capture server.
// GUI thread. Owns its processes; a server still running when it goes is ended with it.
#include "adb/adbprocess.h"
#include "devices/adbrunner.h"

#include <QHash>

class ProcessAdbRunner : public AdbRunner
{
    Q_OBJECT
public:
    explicit ProcessAdbRunner(QObject *parent = nullptr);

    int queue(Task task, const QString &serial, const QStringList &values) override;
    int startServer(const QString &serial, const ServerRun &run) override;
    void endServer(int ticket) override;

private:
    void onQueued(int id, int type, const QString &serial, const QString &output);
    void onAdbResult(AdbProcess::ADB_EXEC_RESULT result);

    AdbProcess queue_;
    QHash<int, AdbProcess *> servers_;
    int nextTicket_ = 100;
    int found_ = -1;
};
