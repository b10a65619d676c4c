#pragma once
// A second start of the program finds the running copy through a local socket named after the
// single-instance lock, in the user's runtime folder (only this user may connect). The
// running copy listens and emits raiseRequested when a second start knocks; the second start
// knocks and exits.
// GUI thread; owns its server and the connections it accepts.
#include <QLocalServer>
#include <QObject>
#include <QString>

class InstanceBeacon : public QObject
{
    Q_OBJECT
public:
    // `lockName`: the name of the single-instance lock.
    explicit InstanceBeacon(const QString &lockName, QObject *parent = nullptr);

    // The socket's full name.
    static QString socketName(const QString &lockName);

    // Running copy: starts listening (a socket left by a crashed copy is replaced: the caller
    // holds the lock, so no other copy runs). False when it cannot listen.
    bool listen();
    // Second start: tells the running copy to come to the front. False when it cannot be reached.
    static bool knock(const QString &lockName, int timeoutMs = 3000);

signals:
    void raiseRequested();

private:
    void accept();

    QString name_;
    QLocalServer server_;
};
