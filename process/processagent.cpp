/*
 * Starts a child process and turns its output into lines: onOutput takes complete lines from one
 * channel, and deliverLine passes each to the callback or, without one, parses it as JSON and
 * emits objects. Callback calls go through the script worker once it is attached, otherwise
 * straight from the agent's thread. onFinished empties both channels before it emits sigFinished,
 * so a listener has the output before the end. The waitFor calls on the child can deliver its
 * notifications while they block, so onOutput and onFinished may run inside start, writeInput,
 * terminate or sendSignal.
 */
#include "process/processagent.h"

#include "platform/consolesignal.h"
#include "process/processjsworker.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMetaEnum>
#include <QStandardPaths>
#include <QThread>
#include <exception>

namespace {
// Command output longer than this is named, not copied, in the log.
constexpr int LogLimit = 1024;

// A bare program name is looked for in the program's folder first, then on the PATH,
// as Windows does for the program's own folder.
QString resolveProgram(const QString &program)
{
    // A name with either separator is a path and is used as given; "tools/run" is not searched
    // for.
    if (program.contains(QLatin1Char('/')) || program.contains(QLatin1Char('\\')))
        return program;
    const QString local = QStandardPaths::findExecutable(program, {QCoreApplication::applicationDirPath()});
    // When the program's folder has no such executable the bare name goes on unchanged, which
    // leaves the PATH search to QProcess.
    return local.isEmpty() ? program : local;
}

// A type of its own lets onOutput report an oversized JSON document differently from other
// standard exceptions.
class ReadFailure : public std::exception
{
public:
    const char *what() const noexcept override { return "JSON document too large"; }
};
} // namespace

ProcessAgent::ProcessAgent(const QString &commandLine, const QJSValue &callback)
    : m_child(new QProcess), m_commandLine(commandLine), m_callback(callback)
{
    const QString directory = QCoreApplication::applicationDirPath();
    m_child->setWorkingDirectory(directory);
    qDebug().noquote() << "working directory:" << directory;

    connect(m_child, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this, &ProcessAgent::onFinished);
    connect(m_child, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        qInfo().noquote() << "QProcess::errorOccurred: "
                                 + QString::fromLatin1(QMetaEnum::fromType<QProcess::ProcessError>().valueToKey(error))
                                 + QLatin1Char('\n') + m_child->errorString();
    });
    connect(m_child, &QProcess::readyReadStandardOutput, this, [this] { onOutput(0); });
    connect(m_child, &QProcess::readyReadStandardError, this, [this] { onOutput(1); });
    // These three block the emitting thread until the slot has returned. Emitting them on the
    // agent's own thread would deadlock, which is why each slot checks onWorkThread first.
    connect(this, &ProcessAgent::sigWorkThreadInput, this, &ProcessAgent::writeInput, Qt::BlockingQueuedConnection);
    connect(this, &ProcessAgent::sigWorkThreadStop, this, &ProcessAgent::terminate, Qt::BlockingQueuedConnection);
    connect(this, &ProcessAgent::sigWorkThreadKill, this, &ProcessAgent::sendSignal, Qt::BlockingQueuedConnection);
}

ProcessAgent::~ProcessAgent()
{
    // Must come first: the waits below would otherwise run onOutput and onFinished on an agent
    // that is being destroyed. Output still arriving from here on is not delivered.
    m_child->disconnect(this);
    if (m_child->state() != QProcess::NotRunning) {
        qDebug().noquote() << "ProcessAgent(" << m_processId << "):" << m_commandLine << "|isRunning, stop it ...";
        // The child is first asked in words to stop, then interrupted, then killed. The waits add
        // up to about four seconds at worst: 2000 ms for the write and twice 1000 ms in terminate.
        writeInput(QStringLiteral("stop\n"));
        terminate();
    }
    // The agent dies on its own thread, outside the child's notifications (deferred
    // deletion), so the child can go at once.
    delete m_child;
    if (m_scriptWorker)
        m_scriptWorker->retire();
}

bool ProcessAgent::onWorkThread() const
{
    return QThread::currentThread() == thread();
}

void ProcessAgent::attachScriptThread(QThread *thread)
{
    if (m_scriptWorker || !thread)
        return;
    // Has to happen before start, or early output would call the callback on the work thread
    // instead of `thread`.
    m_scriptWorker = new ProcessJSWorker(m_callback, thread);
}

bool ProcessAgent::start(bool sync)
{
    qDebug().noquote() << "Process Start:" << m_commandLine;
    // Quotes keep an argument whole: tool -n "a b" gives the program tool and the arguments -n and
    // a b.
    QStringList arguments = QProcess::splitCommand(m_commandLine);
    const QString program = arguments.isEmpty() ? QString() : arguments.takeFirst();
    if (!program.isEmpty()) {
        m_child->start(resolveProgram(program), arguments, QIODevice::ReadWrite);
        qDebug().noquote() << "Process Program:" << program;
        qDebug().noquote() << "Process Arguments:" << arguments;
    }
    // A line with no program is never started: it fails like a program that is missing.
    if (program.isEmpty() || !m_child->waitForStarted(30000)) {
        qDebug().noquote() << "QProcess start failed, Process:" << program;
        // Emitted from within start, so listeners must be connected before start is called.
        emit sigFinished(-1);
        return false;
    }
    // Kept in a member because QProcess gives 0 once the child has ended, and the log lines still
    // name it after that.
    m_processId = m_child->processId();
    qDebug().noquote() << "Process:" << m_processId << "start success";
    // No time limit. onFinished runs inside this wait, so sigFinished has already been emitted
    // when start returns; the result is true whatever the exit code.
    if (sync)
        m_child->waitForFinished(-1);
    return true;
}

void ProcessAgent::callBack(const QJSValueList &params)
{
    if (m_scriptWorker)
        emit m_scriptWorker->callBackSignal(params);
    else
        m_callback.call(params);
}

void ProcessAgent::deliverLine(const QByteArray &line)
{
    // With a callback the line is passed on as text, line break included, and is never parsed; the
    // JSON path below serves only agents without one.
    if (m_callback.isCallable()) {
        const QString text = QString::fromUtf8(line);
        qDebug().noquote() << "[stdout dump" << text.size() << "B]:"
                           << (text.size() >= LogLimit ? QStringLiteral("(LOG SIZE OVERRUN)") : text);
        callBack({QJSValue(text)});
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error == QJsonParseError::DocumentTooLarge)
        throw ReadFailure();
    const QString excerpt = line.size() >= LogLimit ? QStringLiteral("(Large Data ...)") : QString::fromUtf8(line);
    // Plain text among the output is normal here: a line that is not JSON is logged and dropped,
    // without an error report.
    if (error.error != QJsonParseError::NoError) {
        qDebug().noquote() << line.size() << "[RawData]:" << excerpt;
        return;
    }
    qDebug().noquote() << line.size() << "[JsonData]:" << excerpt;
    // Valid JSON that is not an object, such as [1,2], is only logged.
    if (document.isObject())
        emit outputJsonSignal(document.object());
    else
        qDebug() << "ERROR: json document error(not object)";
}

void ProcessAgent::onOutput(int channel)
{
    // canReadLine, readLine and bytesAvailable work on the current read channel, so it is switched
    // for the loop and put back at the end.
    const QProcess::ProcessChannel previous = m_child->readChannel();
    m_child->setReadChannel(channel == 0 ? QProcess::StandardOutput : QProcess::StandardError);
    qDebug().noquote() << "onOutput() process:" << m_processId << "channel:" << channel << "has"
                       << m_child->bytesAvailable() << "bytes can be read";
    // No exception may escape into Qt's signal delivery. A throw ends the loop; lines not yet read
    // stay buffered until the next notification or onFinished.
    try {
        // Only complete lines are taken: from "ab\ncd" the callback gets "ab\n", and "cd" stays in
        // the buffer until its line break arrives or the child ends.
        while (m_child->canReadLine())
            deliverLine(m_child->readLine());
    } catch (const ReadFailure &) {
        qDebug() << "ERROR: read ouput data error, maybe memory low.";
        reportError(ReadFailed, QStringLiteral("memory exception"));
    } catch (const std::exception &e) {
        qDebug() << e.what();
        reportError(ReadFailed, QStringLiteral("exception"));
    } catch (...) {
        qDebug() << "ERROR: read ouput data error, maybe memory low.";
        reportError(ReadFailed, QStringLiteral("memory exception"));
    }
    m_child->setReadChannel(previous);
}

void ProcessAgent::reportError(int code, const QString &message)
{
    // The callback gets the record as JSON text with the code as a string, {"code":"2018", ...},
    // while the signal below carries it as a number. The message is inserted without escaping, so
    // pass plain text free of quotes and backslashes.
    if (m_callback.isCallable()) {
        callBack({QJSValue(QStringLiteral("{\"code\":\"%1\", \"message\":\"%2\", \"data\":{}}").arg(code).arg(message))});
        return;
    }
    emit outputJsonSignal(QJsonObject{{QStringLiteral("code"), code},
                                      {QStringLiteral("data"), QJsonObject()},
                                      {QStringLiteral("message"), message}});
}

void ProcessAgent::onFinished(int code, QProcess::ExitStatus status)
{
    // What the child printed last without a line break is still one line of its output.
    for (const QProcess::ProcessChannel channel : {QProcess::StandardOutput, QProcess::StandardError}) {
        onOutput(channel == QProcess::StandardOutput ? 0 : 1);
        // onOutput has restored the former channel, so it is selected again before the remainder
        // is read.
        m_child->setReadChannel(channel);
        if (m_child->bytesAvailable() > 0) {
            try {
                deliverLine(m_child->readAll());
            } catch (...) {
                qDebug() << "ERROR: read ouput data error, maybe memory low.";
                reportError(ReadFailed, QStringLiteral("memory exception"));
            }
        }
    }
    m_child->setReadChannel(QProcess::StandardOutput);
    qDebug().noquote() << "Process" << m_processId << "finished , code:" << code
                       << QMetaEnum::fromType<QProcess::ExitStatus>().valueToKey(status);
    // On POSIX a child ended by a signal counts as crashed too, so a terminate can also lead to
    // this report.
    if (status == QProcess::CrashExit)
        reportError(ProcessCrashed, QStringLiteral("process crashed"));
    // Comes last because ProcessCaller drops its reference to the agent on this signal.
    emit sigFinished(code);
}

void ProcessAgent::writeInput(const QString &text)
{
    if (!onWorkThread()) {
        emit sigWorkThreadInput(text);
        return;
    }
    qDebug().noquote() << "Input:" << text;
    QString input = text;
    // The tools read lines the Windows way; a lone "\n" ending would leave them waiting.
    if (input.endsWith(QLatin1Char('\n')) && !input.endsWith(QLatin1String("\r\n"))) {
        // Only the ending changes: "go\n" becomes "go\r\n", while line breaks inside the text stay
        // as they are.
        input.insert(input.size() - 1, QLatin1Char('\r'));
        qDebug().noquote() << "Input(replaced):" << input;
    }
    const qint64 written = m_child->write(input.toUtf8());
    qDebug().noquote() << "write bytes:" << written;
    // Waits up to 2000 ms for the pipe to take the bytes; a timeout is only logged, and the caller
    // is not told.
    const bool done = m_child->waitForBytesWritten(2000);
    qDebug().noquote() << "Input finished, written:" << done;
}

void ProcessAgent::terminate()
{
    if (!onWorkThread()) {
        emit sigWorkThreadStop();
        return;
    }
    qDebug().noquote() << "Process" << m_processId << "call terminate";
    if (m_child->state() == QProcess::NotRunning)
        return;
    const platform::SignalOutcome outcome = platform::interruptProcess(m_processId);
    // An undelivered interrupt is no reason to stop: the wait and the kill below still follow.
    if (!outcome.delivered)
        qDebug().noquote() << QString::fromStdString(outcome.via) + QLatin1Char(':')
                           << QString::fromStdString(outcome.command) << " failed, errcode:" << outcome.code
                           << QString::fromStdString(outcome.reason);
    if (!m_child->waitForFinished(1000)) {
        m_child->kill();
        m_child->waitForFinished(1000);
        qDebug().noquote() << "Process:" << m_processId << "waitForFinished fail, force killed it!";
    }
}

void ProcessAgent::sendSignal(const QString &name)
{
    if (!onWorkThread()) {
        emit sigWorkThreadKill(name);
        return;
    }
    // The name is checked before the child's state, so an unknown name is logged even when the
    // child has already ended.
    if (!platform::knownConsoleSignal(name.toStdString())) {
        qDebug().noquote() << "sendSignal: unknown signal name" << name << ", nothing sent";
        return;
    }
    if (m_child->state() == QProcess::NotRunning)
        return;
    const platform::SignalOutcome outcome = platform::sendConsoleSignal(name.toStdString(), m_processId);
    if (!outcome.delivered)
        qDebug().noquote() << QString::fromStdString(outcome.via) + QStringLiteral(" :")
                           << QString::fromStdString(outcome.command) << " failed, errcode:" << outcome.code
                           << QString::fromStdString(outcome.reason);
    // Gives the child up to 3000 ms to end, with no kill afterwards: one that handles the signal
    // and carries on keeps running.
    m_child->waitForFinished(3000);
}
