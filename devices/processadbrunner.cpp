/*
 * Turns numbered requests into adb runs and reports the end of each run through `finished`. Queued
 * tasks share one AdbProcess: its result goes to onQueued, which takes the task out, passes the
 * result on and starts the next one. A capture server gets an AdbProcess of its own, kept by
 * ticket until its result arrives. Both kinds draw tickets from one counter, so a ticket names one
 * request whichever way it was started.
 */
#include "devices/processadbrunner.h"

#include <QDateTime>
#include <QDebug>

ProcessAdbRunner::ProcessAdbRunner(QObject *parent) : AdbRunner(parent)
{
    connect(&queue_, &AdbProcess::adbTaskWakeup, &queue_, &AdbProcess::doTask);
    connect(&queue_, &AdbProcess::adbProcessResult, this, &ProcessAdbRunner::onAdbResult);
    connect(&queue_, &AdbProcess::adbTaskResult, this,
            [this](int id, int type, const QString &serial, const QStringList &, const QString &output) {
                onQueued(id, type, serial, output);
            });
}

int ProcessAdbRunner::queue(Task task, const QString &serial, const QStringList &values)
{
    // A ticket is used up for each call, whatever the task.
    const int ticket = nextTicket_++;
    // QStringList::value gives an empty string past the end, so a short list passes empty text, or
    // 0 where a number is parsed.
    const auto value = [&values](int i) { return values.value(i); };
    switch (task) {
    case Devices: queue_.devices(ticket, task); break;
    case Push: queue_.push(ticket, task, serial, value(0), value(1)); break;
    case Properties: queue_.getDeviceName(ticket, task, serial); break;
    case Forward: queue_.forward(ticket, task, serial, quint16(value(0).toUInt()), value(1)); break;
    case ForwardRemove: queue_.forwardRemove(ticket, task, serial, quint16(value(0).toUInt())); break;
    case Address: queue_.getDeviceIP(ticket, task, serial); break;
    case Tcpip: queue_.restartADBDOnWifi(ticket, task, serial, value(0).toInt()); break;
    case Connect: queue_.connectWifiDevice(ticket, task, value(0), value(1).toInt()); break;
    case Usb: queue_.restartADBDOnUSB(ticket, task, serial); break;
    case Disconnect: queue_.disconnectWifiDevice(ticket, task, value(0)); break;
    case Copy: queue_.shellCopy(ticket, task, serial, value(0), value(1)); break;
    case Cameras: queue_.listCameras(ticket, task, serial, value(0)); break;
    case Server: qWarning("ProcessAdbRunner: a server is started with startServer"); break;
    }
    return ticket;
}

void ProcessAdbRunner::onQueued(int id, int type, const QString &serial, const QString &output)
{
    // The process object is shared by the whole queue, so its error text is taken before doTask
    // below starts another run on it.
    const QString errorOutput = queue_.getErrorOut();
    qInfo().noquote() << "adb output dump : " + QDateTime::currentDateTime().toString() << type << output;
    // Removed before the signal goes out, so a receiver that queues more work from its handler
    // does not add it behind a task that has already ended.
    queue_.removeTask(id);
    emit finished(id, Task(type), serial, output, errorOutput);
    queue_.doTask();
}

void ProcessAdbRunner::onAdbResult(AdbProcess::ADB_EXEC_RESULT result)
{
    // Only two results say anything about adb itself: 0 is missing, 1 is started, and -1 makes the
    // others return below. As found_ begins at -1, a first "not found" is reported, a second is
    // swallowed, and a later start is reported as a change.
    const int found = result == AdbProcess::ADB_EXEC_NOT_FOUND ? 0 : result == AdbProcess::ADB_EXEC_STARTED ? 1 : -1;
    if (found < 0 || found == found_)
        return;
    found_ = found;
    emit adbFound(found == 1);
}

int ProcessAdbRunner::startServer(const QString &serial, const ServerRun &run)
{
    const int ticket = nextTicket_++;
    auto *process = new AdbProcess(this);
    servers_.insert(ticket, process);
    connect(process, &AdbProcess::adbTaskResult, this,
            [this, ticket, process](int, int, const QString &devSerial, const QStringList &, const QString &output) {
                // Taken out before the signal, so an endServer called from a `finished` handler no
                // longer finds this process.
                servers_.remove(ticket);
                emit finished(ticket, Server, devSerial, output, process->getErrorOut());
                // The process is still emitting its own signal here, so its deletion is left to
                // the event loop.
                process->deleteLater();
            });
    connect(process, &AdbProcess::outputArrived, this, [this, ticket, process] {
        emit serverOutput(ticket, process->getErrorOut() + QLatin1Char('\n') + process->getStdOut());
    });
    process->runServer(ticket, Server, serial, run.path, run.command());
    return ticket;
}

void ProcessAdbRunner::endServer(int ticket)
{
    // An unknown or ended ticket gives null and nothing happens. The entry itself stays until the
    // process's result removes it.
    if (AdbProcess *process = servers_.value(ticket))
        process->kill();
}
