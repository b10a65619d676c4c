#pragma once
// A Unix signal sent from outside (SIGUSR1 for the user allowing this computer on the phone,
// SIGTERM and SIGINT for the end) delivered as a Qt signal on the thread that made the
// object, so that a test or a demo can act for the user, or end the simulator cleanly.
// One instance per signal number and process; the handler only writes to a pipe.
#include <QObject>

class QSocketNotifier;

class UserSignal : public QObject
{
    Q_OBJECT
public:
    explicit UserSignal(int signalNumber, QObject *parent = nullptr);
    ~UserSignal() override;

signals:
    void raised();

private:
    void drain();

    int m_signal;
    int m_fds[2] = {-1, -1};
    QSocketNotifier *m_notifier = nullptr;
};
