#pragma once
// What the device list asks of adb, as an interface, so that tests put a stand-in behind the
// model. Queued tasks run one at a time in order; capture servers run beside the queue, one
// process each, for as long as the server runs. Every task and every server ends with exactly
// one finished() carrying its ticket.
// GUI thread.
#include "adb/servercommand.h"

#include <QObject>
#include <QString>
#include <QStringList>

class AdbRunner : public QObject
{
    Q_OBJECT
public:
    // The numbers appear in the log ("adb output dump : <time> <task> <output>").
    enum Task {
        Devices = 0,       // adb devices
        Push = 10,         // push <local> <remote>
        Properties = 12,   // shell getprop
        Forward = 50,      // forward tcp:<port> localabstract:<socket>
        ForwardRemove = 55, // forward --remove tcp:<port>
        Address = 61,      // shell ifconfig wlan0
        Tcpip = 62,        // tcpip <port>
        Connect = 63,      // connect <host>:<port>
        Usb = 67,          // usb
        Disconnect = 68,   // disconnect <serial>
        Copy = 81,         // shell cp <src> <dst>
        Cameras = 90,      // the capture server <path> listing the phone's cameras, then ending
        Server = 222,      // the capture server
    };
    Q_ENUM(Task)

    // How a capture server is started.
    struct ServerRun {
        QString path;
        int resolution = 0;
        int bitrate = 0;
        QString scid;
        int fps = 0;
        // The server's sound options (serversound::arguments); empty: no sound.
        QStringList sound;
        VideoSource source;
        // The camera of a camera source as the phone listed it; unset when not listed.
        std::optional<CameraInfo> camera;

        // The server's options for this run.
        ServerCommand command() const
        {
            ServerCommand c;
            c.resolution = resolution;
            c.bitRate = bitrate;
            c.maxFps = fps;
            c.scid = scid;
            c.source = source;
            c.camera = camera;
            c.sound = sound;
            return c;
        }
    };

    using QObject::QObject;

    // Queues `task` on `serial` ("" for none) with its values in the order noted above;
    // returns the ticket its finished() carries.
    virtual int queue(Task task, const QString &serial, const QStringList &values) = 0;
    // Starts a capture server outside the queue; returns its ticket.
    virtual int startServer(const QString &serial, const ServerRun &run) = 0;
    // Ends a running server; its finished() follows.
    virtual void endServer(int ticket) = 0;

signals:
    void finished(int ticket, AdbRunner::Task task, QString serial, QString output, QString errorOutput);
    // What the running capture server `ticket` has printed so far (error output, then output).
    void serverOutput(int ticket, QString text);
    // Whether adb could be started at all (said when it changes).
    void adbFound(bool found);
};
