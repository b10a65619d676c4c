#pragma once
// Runs one command line for the command caller: splits it (QProcess::splitCommand rules),
// starts the child in the program's folder, hands each output line to the script
// function (or emits each JSON-object line), writes input, stops or signals the child.
// Lives on the caller's work thread and owns its child; writeInput, terminate and sendSignal
// called from another thread hop to the work thread and return when done there. The script
// worker lives on the thread that started the command and is deleted after the agent, by
// deferred deletion on that thread, so callback calls posted before are still delivered.
#include <QJSValue>
#include <QJsonObject>
#include <QObject>
#include <QProcess>

class ProcessJSWorker;

class ProcessAgent : public QObject
{
    Q_OBJECT
public:
    ProcessAgent(const QString &commandLine, const QJSValue &callback);
    ~ProcessAgent() override;

    // Calls of the callback go to `thread` from now on (once; nullptr changes nothing).
    void attachScriptThread(QThread *thread);
    // False when the command line names no program or the child does not start; then
    // sigFinished(-1) has been emitted. With sync, returns once the child has ended.
    bool start(bool sync);
    void writeInput(const QString &text);
    // Interrupt, then kill after 1000 ms.
    void terminate();
    void sendSignal(const QString &name);

    qint64 processId() const { return m_processId; }

    // The worker's own error records.
    enum ErrorCode { ProcessCrashed = 2018, ReadFailed = 1945 };

signals:
    void sigFinished(int exitCode);
    void sigWorkThreadStop();
    void sigWorkThreadKill(QString sig);
    void sigWorkThreadInput(QString in);
    void outputJsonSignal(QJsonObject json);

private slots:
    void onFinished(int code, QProcess::ExitStatus status);

private:
    void onOutput(int channel);
    // One line of output, with its line break when it had one.
    void deliverLine(const QByteArray &line);
    void reportError(int code, const QString &message);
    void callBack(const QJSValueList &params);
    bool onWorkThread() const;

    QProcess *m_child;
    QString m_commandLine;
    QJSValue m_callback;
    qint64 m_processId = 0;
    ProcessJSWorker *m_scriptWorker = nullptr;
};
