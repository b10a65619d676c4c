#pragma once
// Runs adb, one invocation at a time, with a FIFO queue of tasks that its owner drives:
// on adbTaskWakeup call doTask(); on adbTaskResult handle the output, then removeTask(id)
// and doTask(). Every run ends with exactly one adbTaskResult, also when adb cannot be
// started (code 4, empty output), so the owner's protocol never sticks.
// GUI thread: the process reports through events there. The queue lock guards the queue
// only and is not recursive. The queue and the child process belong to the instance; a
// child still running when the instance dies is killed. Every run but the capture server's
// has a time limit (adbtimelimit.h); a run past it is killed and reported as
// ADB_EXEC_TIMED_OUT, then as a finished task, so a stuck adb never holds the queue.
#include "adb/adbtask.h"
#include "adb/outputcollector.h"
#include "adb/servercommand.h"

#include <QList>
#include <QMutex>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

class AdbProcess : public QProcess
{
    Q_OBJECT
public:
    enum ADB_EXEC_RESULT {
        ADB_EXEC_STARTED = 0,
        ADB_EXEC_START_ERROR = 1,
        ADB_EXEC_SUCCESS = 2,
        ADB_EXEC_FAILED = 3,
        ADB_EXEC_NOT_FOUND = 4,
        ADB_EXEC_TIMED_OUT = 5,
    };
    Q_ENUM(ADB_EXEC_RESULT)

    explicit AdbProcess(QObject *parent = nullptr);
    ~AdbProcess() override;

    // The adb program, found on first use and kept for the life of the process.
    static QString getAdbPath();

    // The queue.
    Q_INVOKABLE bool addTask(int id, int type, const QString &serial, const QStringList &args);
    Q_INVOKABLE bool removeTask(int id);
    Q_INVOKABLE bool doTask();
    Q_INVOKABLE void lock();
    Q_INVOKABLE void unlock();

    // One run at once, outside the queue; reports with the identity last set.
    Q_INVOKABLE void execute(const QString &serial, const QStringList &args);
    Q_INVOKABLE bool isRuning() const;
    Q_INVOKABLE QString getStdOut() const;
    Q_INVOKABLE QString getErrorOut() const;

    // Queued operations.
    Q_INVOKABLE void devices(int id, int type);
    Q_INVOKABLE void getDeviceName(int id, int type, const QString &serial);
    Q_INVOKABLE void getDeviceIP(int id, int type, const QString &serial);
    Q_INVOKABLE void push(int id, int type, const QString &serial, const QString &local, const QString &remote);
    Q_INVOKABLE void pull(int id, int type, const QString &serial, const QString &remote, const QString &local);
    Q_INVOKABLE void shellCopy(int id, int type, const QString &serial, const QString &src, const QString &dst);
    Q_INVOKABLE void forward(int id, int type, const QString &serial, quint16 localPort,
                             const QString &deviceSocketName);
    Q_INVOKABLE void forwardRemove(int id, int type, const QString &serial, quint16 localPort);
    Q_INVOKABLE void restartADBDOnUSB(int id, int type, const QString &serial);
    Q_INVOKABLE void restartADBDOnWifi(int id, int type, const QString &serial, int port = 5555);
    Q_INVOKABLE void connectWifiDevice(int id, int type, const QString &host, int port = 5555);
    // Forgets a network connection ("<address>:<port>"), so that adb stops reconnecting to it.
    Q_INVOKABLE void disconnectWifiDevice(int id, int type, const QString &serial);
    Q_INVOKABLE void screenCapture(int id, int type, const QString &serial, const QString &filename);

    // Direct operations.
    Q_INVOKABLE void reverse(const QString &serial, const QString &deviceSocketName, quint16 localPort);
    Q_INVOKABLE void reverseRemove(const QString &serial, const QString &deviceSocketName);
    Q_INVOKABLE void install(const QString &serial, const QString &local);
    Q_INVOKABLE void removePath(const QString &serial, const QString &path);
    Q_INVOKABLE void setShowTouchesEnabled(const QString &serial, bool enabled);
    // Starts the capture server; the adb process lives as long as the server runs. Reports
    // its result under `id` and `type`. `sound`: the server's sound options for a relay
    // started with sound (serversound::arguments); none gives audio=false.
    Q_INVOKABLE void runServerOnDevice(int id, int type, const QString &serial, const QString &serverPath,
                                       int resolution, int bitrate, const QString &scid, int maxFps = 0,
                                       const QStringList &sound = {});
    // The same for a server of any source, with its options.
    void runServer(int id, int type, const QString &serial, const QString &serverPath, const ServerCommand &command);
    // Queues a run of the server at `serverPath` that lists the phone's cameras and ends.
    void listCameras(int id, int type, const QString &serial, const QString &serverPath);

    // Parsers of the last run's standard output.
    Q_INVOKABLE QString getDevicesInfoFromStdOut() const;
    Q_INVOKABLE QStringList getDevicesSerialFromStdOut() const;
    Q_INVOKABLE QString getDeviceNameFromFromStdOut(const QString &_output = QString()) const;
    Q_INVOKABLE QString getDeviceIPFromStdOut() const;
    // The phone's SDK level from a name query's output (0 when it is not there).
    Q_INVOKABLE int getDeviceSdkFromStdOut() const;
    // The line of the last run's output that names why it failed (adboutput::failureCause).
    Q_INVOKABLE QString getFailureCause() const;
    Q_INVOKABLE QString getDeviceIPByIpFromStdOut() const;

signals:
    void adbProcessResult(AdbProcess::ADB_EXEC_RESULT processResult);
    void adbTaskResult(int id, int type, QString devSerial, QStringList args, QString output);
    void adbTaskWakeup();
    // Some output of the running adb arrived (getStdOut() and getErrorOut() have it).
    void outputArrived();

private:
    void collectStandardOutput();
    void collectErrorOutput();
    void onErrorOccurred(QProcess::ProcessError error);
    void onFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void onProcessResult(AdbProcess::ADB_EXEC_RESULT processResult);
    void onTimeLimit();
    void setCurrent(int id, int type, const QString &serial, const QStringList &args);

    OutputCollector standardOutput_;
    OutputCollector errorOutput_;
    int currentId_ = 0;
    int currentType_ = 0;
    QString currentSerial_;
    QStringList currentArgs_;
    QList<AdbTask> tasks_;
    QMutex queueLock_;
    QTimer timeLimit_;
    bool timedOut_ = false;
};
