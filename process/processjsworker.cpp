#include "process/processjsworker.h"

#include <QDebug>
#include <QThread>

ProcessJSWorker::ProcessJSWorker(const QJSValue &callback, QThread *thread) : m_callback(callback)
{
    qRegisterMetaType<QJSValueList>("QJSValueList");
    moveToThread(thread);
    // Automatic connection: queued when emitted from another thread.
    connect(this, &ProcessJSWorker::callBackSignal, this, &ProcessJSWorker::call);
}

void ProcessJSWorker::call(const QJSValueList &params)
{
    const QJSValue result = m_callback.call(params);
    if (result.isError())
        qDebug() << "Fail to Calling:" << m_callback.toString() << result.toString();
}

void ProcessJSWorker::retire()
{
    // Queued behind the calls already posted, so deleteLater comes after them.
    QMetaObject::invokeMethod(this, &QObject::deleteLater, Qt::QueuedConnection);
}
