#pragma once
// The phone's end of one adb stream. The transport passes the host's bytes in and
// sends whatever the service emits; after finished() it sends the remaining output and
// closes the stream. Lives on its transport's thread.
#include <QByteArray>
#include <QObject>

class AdbService : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Called once the stream is open; a service may answer at once.
    virtual void start() {}
    virtual void receive(const QByteArray &data) = 0;
    // The host closed the stream (or the whole transport went away).
    virtual void peerClosed() {}

signals:
    void output(const QByteArray &data);
    void finished();
};
