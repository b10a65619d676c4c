#pragma once
// Carries calls of a script function to the thread that owns the function's engine.
// Lives on that thread (moved there on creation); callBackSignal may be emitted from any
// thread, and the call happens later, in order, on the worker's thread. Its owner lets go of
// it with retire(), never deleteLater(): a flush of deferred deletions (QTest's QTRY loop
// does one) would otherwise delete it with calls still queued, and they would be lost.
#include <QJSValue>
#include <QJSValueList>
#include <QObject>

class ProcessJSWorker : public QObject
{
    Q_OBJECT
public:
    ProcessJSWorker(const QJSValue &callback, QThread *thread);

    // Deletes the worker after the calls emitted before this one have been made; any thread.
    void retire();

signals:
    QJSValue callBackSignal(QJSValueList params);

private:
    void call(const QJSValueList &params);

    QJSValue m_callback;
};
