#pragma once
// SIGUSR1 delivered as a Qt signal on the thread that made the object, so that a test or
// a demo can act for the user on the phone ("Allow USB debugging") from outside.
// One instance per process; the handler only writes to a pipe.
#include <QObject>

class QSocketNotifier;

class UserSignal : public QObject
{
    Q_OBJECT
public:
    explicit UserSignal(QObject *parent = nullptr);
    ~UserSignal() override;

signals:
    void raised();

private:
    void drain();

    int m_fds[2] = {-1, -1};
    QSocketNotifier *m_notifier = nullptr;
};
