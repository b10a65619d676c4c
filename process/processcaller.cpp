/*
 * Runs commands on one work thread, to which the caller object moves itself, and finds their
 * agents again by id. cmd creates an agent, registers it and starts it; finished takes it out of
 * the table again. The table is shared between threads under m_lock, which is held only for the
 * table access: agent calls block on the work thread, where finished needs the same lock.
 */
#include "process/processcaller.h"

#include "process/processagent.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMutexLocker>

ProcessCaller::ProcessCaller()
{
    // A queued signal can carry a QJSValue only once the type is registered.
    qRegisterMetaType<QJSValue>("QJSValue");
    m_workThread.setObjectName(QStringLiteral("ProcessCaller"));
    m_workThread.start(QThread::currentThread()->priority());
    moveToThread(&m_workThread);
    connect(this, &ProcessCaller::sigWorkThreadStart, this, &ProcessCaller::cmd, Qt::BlockingQueuedConnection);
}

ProcessCaller::~ProcessCaller()
{
    // The agents stop their children and die on the work thread, where they live.
    auto shutDown = [this] {
        QHash<int, QSharedPointer<ProcessAgent>> agents;
        {
            QMutexLocker locker(&m_lock);
            // Emptied under the lock, but the agents are released outside it, since ending their
            // children takes time.
            agents.swap(m_agents);
        }
        for (const auto &agent : qAsConst(agents))
            agent->disconnect(this);
        agents.clear();
        // clear() has only scheduled the deletions. They are carried out here, while the work
        // thread can still run the agents' destructors.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    if (QThread::currentThread() == &m_workThread)
        shutDown();
    else if (m_workThread.isRunning())
        QMetaObject::invokeMethod(this, shutDown, Qt::BlockingQueuedConnection);
    m_workThread.quit();
    m_workThread.wait();
}

int ProcessCaller::cmd(const QString &cmd, const QJSValue &js, bool sync, bool usePipe, QThread *qml_thread)
{
    // The blocking connection hands back the id returned on the work thread. The calling thread
    // replaces `qml_thread`, so the callback runs where the command was started.
    if (QThread::currentThread() != &m_workThread)
        return emit sigWorkThreadStart(cmd, js, sync, usePipe, QThread::currentThread());

    // Deleted later, never inside its own notifications, and only when the last holder lets go.
    const QSharedPointer<ProcessAgent> agent(new ProcessAgent(cmd, js), &QObject::deleteLater);
    int id = 0;
    {
        QMutexLocker locker(&m_lock);
        id = ++m_lastId;
        const bool added = !m_agents.contains(id);
        m_agents.insert(id, agent);
        qDebug().noquote() << "ProcessAgent" << id << "object create" << added;
    }
    // Worker and connections must be in place before start, which may emit sigFinished(-1) or,
    // with sync, go through the whole run before it returns.
    agent->attachScriptThread(qml_thread);
    connect(agent.data(), &ProcessAgent::outputJsonSignal, this,
            [this, id](const QJsonObject &json) { emit sigCommandOutputJson(id, json); });
    connect(agent.data(), &ProcessAgent::sigFinished, this, [this, id](int exitCode) { finished(id, exitCode); });
    // The local pointer keeps the agent alive even if finished removes it from the table during
    // start.
    return agent->start(sync) ? id : 0;
}

void ProcessCaller::finished(int commandId, int exitCode)
{
    qDebug().noquote() << "ProcessAgent" << commandId << "finished, remove process object";
    {
        QMutexLocker locker(&m_lock);
        m_agents.remove(commandId);
    }
    emit sigCommandFinished(commandId, exitCode);
}

QSharedPointer<ProcessAgent> ProcessCaller::agent(int commandId)
{
    // The shared pointer handed out keeps the agent alive for the caller's use, even if the
    // command finishes meanwhile; an unknown id gives null.
    QMutexLocker locker(&m_lock);
    return m_agents.value(commandId);
}

void ProcessCaller::sendData(int commandId, const QString &data)
{
    const QSharedPointer<ProcessAgent> found = agent(commandId);
    if (!found) {
        qDebug().noquote() << "ERROR: ProcessCaller CommandID" << commandId << "not found";
        return;
    }
    found->writeInput(data);
}

void ProcessCaller::closeProcess(int commandId)
{
    const QSharedPointer<ProcessAgent> found = agent(commandId);
    if (!found) {
        qDebug().noquote() << "Tips: ProcessCaller CommandID" << commandId << "not found, maybe already closed";
        return;
    }
    found->terminate();
}

void ProcessCaller::killProcess(int commandId)
{
    const QSharedPointer<ProcessAgent> found = agent(commandId);
    if (!found) {
        qDebug().noquote() << "Tips: ProcessCaller CommandID" << commandId << "not found, maybe already closed";
        return;
    }
    // On POSIX this arrives as SIGTERM, which the child may handle or ignore.
    found->sendSignal(QStringLiteral("SIGBREAK"));
}

void ProcessCaller::clearProcess()
{
    QHash<int, QSharedPointer<ProcessAgent>> agents;
    {
        QMutexLocker locker(&m_lock);
        // Copied, not swapped: each agent leaves the table through finished once its child has
        // ended.
        agents = m_agents;
    }
    for (const auto &agent : qAsConst(agents))
        agent->terminate();
}
