#pragma once
// The scripts' door to outside programs: cmd() starts a command line on the caller's work
// thread and returns its id (1, 2, 3...; 0 when it did not start); every line the command
// prints then reaches the script function on the thread that called cmd(), or, without a
// function, each JSON-object line is emitted as sigCommandOutputJson.
// Threads: the caller object, every agent and every child process live on the work thread
// (owned here, joined in the destructor); calls from another thread block until the work
// thread has carried them out. The agent table and id counter are guarded by m_lock, held
// only for lookups and changes, never while an agent acts.
#include <QHash>
#include <QJSValue>
#include <QJsonObject>
#include <QMutex>
#include <QObject>
#include <QSharedPointer>
#include <QThread>

class ProcessAgent;

class ProcessCaller : public QObject
{
    Q_OBJECT
public:
    ProcessCaller();
    ~ProcessCaller() override;

    Q_INVOKABLE int cmd(const QString &cmd, const QJSValue &js, bool sync = false, bool usePipe = false,
                        QThread *qml_thread = nullptr);
    Q_INVOKABLE void sendData(int commandId, const QString &data);
    Q_INVOKABLE void closeProcess(int commandId);
    Q_INVOKABLE void killProcess(int commandId);
    Q_INVOKABLE void clearProcess();

signals:
    void sigCommandOutputJson(int commandId, QJsonObject json);
    void sigCommandFinished(int commandId, int exitCode);
    int sigWorkThreadStart(QString cmd, QJSValue js, bool sync, bool usePipe, QThread *thread);

private:
    QSharedPointer<ProcessAgent> agent(int commandId);
    void finished(int commandId, int exitCode);

    QHash<int, QSharedPointer<ProcessAgent>> m_agents;
    int m_lastId = 0;
    QMutex m_lock;
    QThread m_workThread;
};
