/*
 * Runs adb as a child process and reports how it went through signals. Queued operations only
 * build an argument list for addTask(); doTask() makes the head the current identity and passes it
 * to execute(), which clears the buffers, arms the time limit and starts the child. Output gathers
 * in two collectors, and the child's end passes through adbProcessResult to onProcessResult(),
 * which emits adbTaskResult with the current identity. Direct operations go to execute() without
 * queueing. The FromStdOut parsers read the same buffers, so call them before the next run starts.
 */
#include "adb/adbprocess.h"

#include "adb/adblocation.h"
#include "adb/adboutput.h"
#include "adb/adbtimelimit.h"
#include "adb/servercommand.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMetaEnum>
#include <QMutexLocker>

AdbProcess::AdbProcess(QObject *parent) : QProcess(parent)
{
    connect(this, &QProcess::readyReadStandardOutput, this, &AdbProcess::collectStandardOutput);
    connect(this, &QProcess::readyReadStandardError, this, &AdbProcess::collectErrorOutput);
    connect(this, &QProcess::started, this, [this] { emit adbProcessResult(ADB_EXEC_STARTED); });
    connect(this, &QProcess::errorOccurred, this, &AdbProcess::onErrorOccurred);
    connect(this, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this, &AdbProcess::onFinished);
    // Connected here, ahead of receivers outside, so for a finished run adbTaskResult is emitted
    // before a directly connected outside slot sees adbProcessResult.
    connect(this, &AdbProcess::adbProcessResult, this, &AdbProcess::onProcessResult);
    timeLimit_.setSingleShot(true);
    connect(&timeLimit_, &QTimer::timeout, this, &AdbProcess::onTimeLimit);
}

AdbProcess::~AdbProcess()
{
    // The owner is going away too: end the child without reporting to anyone.
    if (state() != NotRunning) {
        // close() kills the child and waits for its end, which would emit finished(); with signals
        // blocked, onFinished() doesn't run and no result goes out.
        const bool wasBlocked = blockSignals(true);
        close();
        blockSignals(wasBlocked);
    }
}

QString AdbProcess::getAdbPath()
{
    // The search runs once, on the first call, and its result is kept even when nothing was found.
    // An adb installed or a PATH changed later is noticed only after a restart.
    static const QString path = [] {
        const AdbLocation found = findAdb(QCoreApplication::applicationDirPath(),
                                          qEnvironmentVariable("PATH").split(QDir::listSeparator(),
                                                                             Qt::SkipEmptyParts));
        qInfo("adb path: %s", qUtf8Printable(QFileInfo(found.path).absoluteFilePath()));
        switch (found.origin) {
        case AdbLocation::ProgramFolder: qInfo("adb: using the one beside the program"); break;
        case AdbLocation::SearchPath: qInfo("adb: using the one on PATH"); break;
        case AdbLocation::NotFound: qWarning("adb: not found beside the program nor on PATH"); break;
        }
        return found.path;
    }();
    return path;
}

bool AdbProcess::addTask(int id, int type, const QString &serial, const QStringList &args)
{
    // Read under the same lock as the append, so of several tasks added to an empty queue only the
    // first sees it empty.
    bool wasEmpty;
    {
        QMutexLocker locker(&queueLock_);
        wasEmpty = tasks_.isEmpty();
        tasks_.append(AdbTask{id, type, serial, args});
    }
    // Emitted after the lock is released, because a directly connected owner calls doTask(), which
    // takes the same mutex. Tasks added to a non-empty queue give no wakeup; they rely on the
    // owner's removeTask() and doTask() after each result.
    if (wasEmpty)
        emit adbTaskWakeup();
    return true;
}

bool AdbProcess::removeTask(int id)
{
    QMutexLocker locker(&queueLock_);
    // Removes the earliest task with this id and leaves later duplicates queued. An unknown id
    // changes nothing and still returns true. The next task isn't started from here.
    for (auto it = tasks_.begin(); it != tasks_.end(); ++it) {
        if (it->id == id) {
            tasks_.erase(it);
            break;
        }
    }
    return true;
}

bool AdbProcess::doTask()
{
    // While a run is going on its result is still to come under its own identity; taking
    // the head now would report that result as the head's, and the head would be removed
    // without ever having run. The head keeps its turn for the next call.
    if (isRuning()) {
        qDebug("AdbProcess::doTask : busy, the head waits");
        return false;
    }
    AdbTask head;
    {
        QMutexLocker locker(&queueLock_);
        if (tasks_.isEmpty()) {
            locker.unlock();
            qDebug("AdbProcess::doTask : empty do nothing");
            return false;
        }
        // The head stays queued until its owner removes it after the result.
        head = tasks_.first();
        // Set before the start, since the result is reported under these values and not under
        // those of the queue's head.
        setCurrent(head.id, head.type, head.serial, head.args);
    }
    qDebug() << "AdbProcess::doTask" << head.id << head.type << head.serial << head.args;
    // Outside the lock: start() may emit signals at once, and a slot that adds or removes a task
    // would otherwise wait on the mutex forever.
    execute(head.serial, head.args);
    return true;
}

// Between lock() and unlock() the same thread must not call addTask(), removeTask() or doTask(),
// which take this mutex themselves.
void AdbProcess::lock() { queueLock_.lock(); }

void AdbProcess::unlock() { queueLock_.unlock(); }

void AdbProcess::execute(const QString &serial, const QStringList &args)
{
    // Direct operations reach this check without one of their own; when busy they are dropped, not
    // queued, and no result follows.
    if (isRuning()) {
        // Clearing now would throw away the output of the run still going on.
        qWarning() << "AdbProcess::execute: busy, not started:" << args.join(QLatin1Char(' '));
        return;
    }
    standardOutput_.clear();
    errorOutput_.clear();
    timedOut_ = false;
    // Looked up from the bare arguments, because the limit depends on the first one being the adb
    // command; with "-s" in front, a push would get the limit of a query. Without a limit the
    // timer is stopped, so an earlier setting can't end this run.
    const int limit = adbtimelimit::forArgs(args);
    if (limit > 0)
        timeLimit_.start(limit);
    else
        timeLimit_.stop();
    // The device choice has to come before the command: serial "X" with "shell getprop" runs "adb
    // -s X shell getprop". An empty serial leaves the option out.
    QStringList fullArgs;
    if (!serial.isEmpty())
        fullArgs << QStringLiteral("-s") << serial;
    fullArgs << args;
    const QString adb = getAdbPath();
    qDebug().noquote() << adb << fullArgs.join(QLatin1Char(' '));
    start(adb, fullArgs, QIODevice::ReadWrite);
}

// Also true while the child is still starting, so a second start is refused from the moment
// start() was called.
bool AdbProcess::isRuning() const { return state() != NotRunning; }

QString AdbProcess::getStdOut() const { return standardOutput_.text(); }

QString AdbProcess::getErrorOut() const { return errorOutput_.text(); }

void AdbProcess::devices(int id, int type) { addTask(id, type, QString(), {QStringLiteral("devices")}); }

void AdbProcess::getDeviceName(int id, int type, const QString &serial)
{
    // Fetches the whole property listing; getDeviceNameFromFromStdOut() and
    // getDeviceSdkFromStdOut() both read their values from it.
    addTask(id, type, serial, {QStringLiteral("shell"), QStringLiteral("getprop")});
}

void AdbProcess::getDeviceIP(int id, int type, const QString &serial)
{
    // getDeviceIPFromStdOut() parses this output and expects the "inet addr:" form.
    addTask(id, type, serial, {QStringLiteral("shell"), QStringLiteral("ifconfig"), QStringLiteral("wlan0")});
}

void AdbProcess::push(int id, int type, const QString &serial, const QString &local, const QString &remote)
{
    addTask(id, type, serial, {QStringLiteral("push"), local, remote});
}

void AdbProcess::pull(int id, int type, const QString &serial, const QString &remote, const QString &local)
{
    // adb takes the source first, so the remote path leads here and the local one leads in push().
    addTask(id, type, serial, {QStringLiteral("pull"), remote, local});
}

void AdbProcess::shellCopy(int id, int type, const QString &serial, const QString &src, const QString &dst)
{
    // Both paths are on the device; nothing passes through the computer.
    addTask(id, type, serial, {QStringLiteral("shell"), QStringLiteral("cp"), src, dst});
}

void AdbProcess::forward(int id, int type, const QString &serial, quint16 localPort,
                         const QString &deviceSocketName)
{
    // The listening end comes first: a TCP port on the computer, leading to an abstract socket on
    // the device. reverse() has the two the other way round.
    addTask(id, type, serial,
            {QStringLiteral("forward"), QStringLiteral("tcp:%1").arg(localPort),
             QStringLiteral("localabstract:%1").arg(deviceSocketName)});
}

void AdbProcess::forwardRemove(int id, int type, const QString &serial, quint16 localPort)
{
    // The local port alone identifies the forwarding to remove.
    addTask(id, type, serial,
            {QStringLiteral("forward"), QStringLiteral("--remove"), QStringLiteral("tcp:%1").arg(localPort)});
}

void AdbProcess::restartADBDOnUSB(int id, int type, const QString &serial)
{
    addTask(id, type, serial, {QStringLiteral("usb")});
}

void AdbProcess::restartADBDOnWifi(int id, int type, const QString &serial, int port)
{
    addTask(id, type, serial, {QStringLiteral("tcpip"), QString::number(port)});
}

void AdbProcess::connectWifiDevice(int id, int type, const QString &host, int port)
{
    addTask(id, type, QString(), {QStringLiteral("connect"), host + QLatin1Char(':') + QString::number(port)});
}

void AdbProcess::disconnectWifiDevice(int id, int type, const QString &serial)
{
    // The serial is the command's own argument here, not a "-s" choice, so the task's serial stays
    // empty.
    addTask(id, type, QString(), {QStringLiteral("disconnect"), serial});
}

void AdbProcess::screenCapture(int id, int type, const QString &serial, const QString &filename)
{
    // The file is written on the device; fetching it takes a pull() afterwards.
    addTask(id, type, serial, {QStringLiteral("shell"), QStringLiteral("screencap"), filename});
}

void AdbProcess::reverse(const QString &serial, const QString &deviceSocketName, quint16 localPort)
{
    // The device's abstract socket is the listening end, and connections to it lead to the TCP
    // port on the computer.
    execute(serial, {QStringLiteral("reverse"), QStringLiteral("localabstract:%1").arg(deviceSocketName),
                     QStringLiteral("tcp:%1").arg(localPort)});
}

void AdbProcess::reverseRemove(const QString &serial, const QString &deviceSocketName)
{
    execute(serial, {QStringLiteral("reverse"), QStringLiteral("--remove"),
                     QStringLiteral("localabstract:%1").arg(deviceSocketName)});
}

void AdbProcess::install(const QString &serial, const QString &local)
{
    // With "-r" an installed app is replaced and keeps its data.
    execute(serial, {QStringLiteral("install"), QStringLiteral("-r"), local});
}

void AdbProcess::removePath(const QString &serial, const QString &path)
{
    // Plain rm without "-r" removes files but not directories.
    execute(serial, {QStringLiteral("shell"), QStringLiteral("rm"), path});
}

void AdbProcess::setShowTouchesEnabled(const QString &serial, bool enabled)
{
    execute(serial, {QStringLiteral("shell"), QStringLiteral("settings"), QStringLiteral("put"),
                     QStringLiteral("system"), QStringLiteral("show_touches"),
                     enabled ? QStringLiteral("1") : QStringLiteral("0")});
}

void AdbProcess::runServerOnDevice(int id, int type, const QString &serial, const QString &serverPath,
                                   int resolution, int bitrate, const QString &scid, int maxFps,
                                   const QStringList &sound)
{
    // Options without a parameter here keep the defaults of ServerCommand.
    ServerCommand command;
    command.resolution = resolution;
    command.bitRate = bitrate;
    command.maxFps = maxFps;
    command.scid = scid;
    command.sound = sound;
    runServer(id, type, serial, serverPath, command);
}

namespace {

QStringList serverLine(const QString &serverPath, const QStringList &options)
{
    // The device's shell reads CLASSPATH=... as a variable set for app_process. The class name
    // must stay an argument of its own, because adbtimelimit::forArgs() looks for exactly that
    // text to tell a server run from other shell commands.
    return QStringList{QStringLiteral("shell"), QStringLiteral("CLASSPATH=%1").arg(serverPath),
                       QStringLiteral("app_process"), QStringLiteral("/"), QStringLiteral("com.genymobile.scrcpy.Server")}
           + options;
}

} // namespace

void AdbProcess::runServer(int id, int type, const QString &serial, const QString &serverPath,
                           const ServerCommand &command)
{
    const QStringList list = serverLine(serverPath, command.options());
    qDebug() << this << "runServerOnDevice List : " << list;
    // Refused before the identity changes: the run in progress must still report as itself.
    if (isRuning()) {
        qWarning() << "AdbProcess::runServerOnDevice: busy, not started:" << id << type << serial;
        return;
    }
    // Must precede execute(), as a failed start can be reported from inside it. While the server
    // runs, doTask() on this instance returns false, so queued tasks wait until it ends.
    setCurrent(id, type, serial, list);
    execute(serial, list);
}

void AdbProcess::listCameras(int id, int type, const QString &serial, const QString &serverPath)
{
    // Unlike runServer() this goes through the queue; forArgs() gives a server line with
    // list_cameras=true the limit of a query.
    addTask(id, type, serial, serverLine(serverPath, ServerCommand::cameraListOptions()));
}

QString AdbProcess::getDevicesInfoFromStdOut() const
{
    const QString out = getStdOut();
    qDebug().noquote() << "m_standardOutput : " + out;
    return adboutput::devicesJson(out);
}

QStringList AdbProcess::getDevicesSerialFromStdOut() const { return adboutput::readySerials(getStdOut()); }

QString AdbProcess::getDeviceNameFromFromStdOut(const QString &_output) const
{
    // Passing the output delivered by adbTaskResult makes the answer independent of the buffer,
    // which the next run clears. An empty text falls back to the buffer.
    return adboutput::deviceNameJson(_output.isEmpty() ? getStdOut() : _output);
}

QString AdbProcess::getDeviceIPFromStdOut() const { return adboutput::wifiAddress(getStdOut()); }

int AdbProcess::getDeviceSdkFromStdOut() const { return adboutput::sdkLevel(getStdOut()); }

// After a timeout the error text also holds the note added by onTimeLimit(), so it can be the line
// returned here.
QString AdbProcess::getFailureCause() const { return adboutput::failureCause(getErrorOut(), getStdOut()); }

QString AdbProcess::getDeviceIPByIpFromStdOut() const
{
    const QString ip = adboutput::wifiAddressByIp(getStdOut());
    qDebug().noquote() << "get ip: " + ip;
    return ip;
}

void AdbProcess::collectStandardOutput()
{
    // Reading takes the bytes out of QProcess, so from here on only the collector has them.
    // onFinished() calls this once more, often with nothing left, and then no signal is sent.
    const QByteArray bytes = readAllStandardOutput();
    if (bytes.isEmpty())
        return;
    const QString piece = standardOutput_.append(bytes);
    qInfo().noquote() << QStringLiteral("AdbProcess::out:%1").arg(piece.trimmed());
    emit outputArrived();
}

void AdbProcess::collectErrorOutput()
{
    const QByteArray bytes = readAllStandardError();
    if (bytes.isEmpty())
        return;
    const QString piece = errorOutput_.append(bytes);
    qWarning().noquote() << QStringLiteral("AdbProcess::error:%1").arg(piece.trimmed());
    emit outputArrived();
}

void AdbProcess::onTimeLimit()
{
    if (state() == NotRunning)
        return;
    // Set before kill(), because onErrorOccurred() and onFinished() read it to tell this end from
    // a crash.
    timedOut_ = true;
    const QString note = QStringLiteral("adb did not finish within %1 s: %2")
                             .arg(timeLimit_.interval() / 1000)
                             .arg(arguments().join(QLatin1Char(' ')));
    qWarning().noquote() << note << "- ended";
    // The owner reads the error text for what went wrong; this is its reason.
    errorOutput_.append('\n' + note.toUtf8());
    kill();
}

void AdbProcess::onErrorOccurred(QProcess::ProcessError error)
{
    // Only the crash report is swallowed; a different error during the kill is still passed on.
    if (timedOut_ && error == QProcess::Crashed)
        return; // the kill's own report; onFinished tells the result
    if (error == QProcess::FailedToStart) {
        // finished() never comes after a failed start, so the timer has to be stopped here.
        timeLimit_.stop();
        qWarning().noquote() << "adb cannot be started:" << program() << errorString();
        emit adbProcessResult(ADB_EXEC_NOT_FOUND);
        return;
    }
    qCritical().noquote() << QStringLiteral("qprocess start error:%1 %2").arg(program(), arguments().join(QLatin1Char(' ')));
    // Covers the remaining errors, which yield no task result by themselves. After a crash
    // finished() still follows, and onFinished() reports ADB_EXEC_FAILED.
    emit adbProcessResult(ADB_EXEC_START_ERROR);
}

void AdbProcess::onFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    // Whatever is still in the pipes belongs to this run.
    collectStandardOutput();
    collectErrorOutput();
    // Stopped before the result goes out: a receiver may start the next run from within the
    // signal, and stopping later would disarm that run's limit.
    timeLimit_.stop();
    // The exit code counts only after a normal exit; a crashed child is a failure whatever its
    // code.
    const bool success = exitStatus == QProcess::NormalExit && exitCode == 0;
    // A timeout outranks the exit status. Receivers may already have begun another run when this
    // returns, so the code after it uses only the parameters.
    emit adbProcessResult(timedOut_ ? ADB_EXEC_TIMED_OUT : success ? ADB_EXEC_SUCCESS : ADB_EXEC_FAILED);
    qDebug().noquote() << QStringLiteral("adb return %1 exit status %2")
                              .arg(exitCode)
                              .arg(QLatin1String(QMetaEnum::fromType<QProcess::ExitStatus>().valueToKey(exitStatus)));
}

void AdbProcess::onProcessResult(AdbProcess::ADB_EXEC_RESULT processResult)
{
    switch (processResult) {
    // The task result is the same for all three endings; which one it was is told by
    // adbProcessResult alone.
    case ADB_EXEC_SUCCESS:
    case ADB_EXEC_FAILED:
    case ADB_EXEC_TIMED_OUT:
        emit adbTaskResult(currentId_, currentType_, currentSerial_, currentArgs_, getStdOut());
        break;
    case ADB_EXEC_NOT_FOUND: {
        // A run that cannot start never finishes; report it as a finished run without
        // output so that the owner removes it and moves on. Some platforms report the
        // failure from inside start(), so the report waits for the event loop.
        const AdbTask failed{currentId_, currentType_, currentSerial_, currentArgs_};
        // The identity is captured by value, since another run may have replaced the current one
        // by the time the event loop gets here. With this object as context, the call is dropped
        // if it is destroyed first.
        QMetaObject::invokeMethod(
            this,
            [this, failed] { emit adbTaskResult(failed.id, failed.type, failed.serial, failed.args, QString()); },
            Qt::QueuedConnection);
        break;
    }
    case ADB_EXEC_STARTED:
    case ADB_EXEC_START_ERROR:
        break;
    }
}

void AdbProcess::setCurrent(int id, int type, const QString &serial, const QStringList &args)
{
    // Both callers check isRuning() first, so a run in progress keeps its identity until its
    // result is out.
    currentId_ = id;
    currentType_ = type;
    currentSerial_ = serial;
    currentArgs_ = args;
}
