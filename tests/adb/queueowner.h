#pragma once
// Drives an AdbProcess the way its owners do: on wake-up start the head task; on a result
// note it, remove the task and start the next one. Records what it saw.
#include "adb/adbprocess.h"

#include <QList>
#include <QObject>
#include <QTest>

struct TaskResult
{
    int id;
    int type;
    QString serial;
    QStringList args;
    QString output;
    QString errorOutput;
};

class QueueOwner : public QObject
{
    Q_OBJECT
public:
    explicit QueueOwner(AdbProcess *adb) : adb_(adb)
    {
        connect(adb, &AdbProcess::adbTaskWakeup, this, [this] {
            ++wakeups;
            adb_->doTask();
        });
        connect(adb, &AdbProcess::adbProcessResult, this,
                [this](AdbProcess::ADB_EXEC_RESULT code) { codes << int(code); });
        connect(adb, &AdbProcess::adbTaskResult, this,
                [this](int id, int type, const QString &serial, const QStringList &args, const QString &output) {
                    results << TaskResult{id, type, serial, args, output, adb_->getErrorOut()};
                    adb_->removeTask(id);
                    adb_->doTask();
                });
    }

    // Waits until `count` results have arrived in all; false at the deadline.
    bool waitForResults(int count, int timeoutMs = 30000)
    {
        return QTest::qWaitFor([&] { return results.size() >= count; }, timeoutMs);
    }

    int wakeups = 0;
    QList<int> codes;
    QList<TaskResult> results;

private:
    AdbProcess *adb_;
};
