#pragma once
// A stand-in adb for the device list: it records every task as one line of text and answers
// through `reply` (queued on the event loop, in order, as adb's queue does); a task the reply
// leaves unanswered waits for answer(). Servers run until endServer() or exitServer().
#include "devices/adbrunner.h"

#include <QList>
#include <QStringList>

#include <functional>

class FakeAdbRunner : public AdbRunner
{
    Q_OBJECT
public:
    struct Call {
        int ticket = 0;
        Task task = Devices;
        QString serial;
        QStringList values;
        QString text; // "Push emulator-5554 /x/scrcpy-server /data/local/tmp/tavimo_src.jar"
        // A server's: "Server emulator-5554 /data/local/tmp/tavimo.jar 3.0.2 max_size=1080 ..."
    };
    struct Reply {
        bool answered = true;
        QString output;
        QString errorOutput;
    };

    using AdbRunner::AdbRunner;

    int queue(Task task, const QString &serial, const QStringList &values) override;
    int startServer(const QString &serial, const ServerRun &run) override;
    void endServer(int ticket) override;

    // Answers a waiting call (the first of `task` on `serial`); false when none waits.
    bool answer(Task task, const QString &serial, const QString &output, const QString &errorOutput = QString());
    // Ends the running server on `serial` as if it exited by itself; the first one whose
    // command line contains `option` ("video_source=camera") when one is given.
    bool exitServer(const QString &serial, const QString &errorOutput, const QString &output = QString(),
                    const QString &option = QString());
    void setAdbFound(bool found) { emit adbFound(found); }

    // The texts of the calls so far, optionally only those of `task`.
    QStringList texts() const;
    QStringList texts(Task task) const;
    int runningServers() const { return servers_.size(); }

    // Answers every queued call; by default an empty good answer.
    std::function<Reply(const Call &)> reply;

    // Answers a property query as a phone would.
    static QString getprop(const QString &model, const QString &serial, const QString &sdk = QStringLiteral("33"));
    // "adb devices" listing `lines` ("emulator-5554\tdevice").
    static QString listing(const QStringList &lines);

private:
    QList<Call> calls_;
    QList<Call> waiting_;
    QList<Call> servers_;
    int next_ = 1;
};
