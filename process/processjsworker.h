#pragma once
// Carries calls of a script function to the thread that owns the function's engine.
// Lives on that thread (moved there on creation); callBackSignal may be emitted from any
// thread, and the call happens later, in order, on the worker's thread.
#include <QJSValue>
#include <QJSValueList>
#include <QObject>

class ProcessJSWorker : public QObject
{
    Q_OBJECT
public:
    ProcessJSWorker(const QJSValue &callback, QThread *thread);

signals:
    QJSValue callBackSignal(QJSValueList params);

private:
    void call(const QJSValueList &params);

    QJSValue m_callback;
};
