#pragma once
// A script's process that can be ended with everything the script started (its adb
// commands): the script leads a process group of its own (POSIX), and endTree() ends that.
// Owned like any QProcess, on the thread that made it.
#include <QProcess>

class ScriptProcess : public QProcess
{
    Q_OBJECT
public:
    using QProcess::QProcess;

    // Ends the script and what it started, and waits up to 1 s for the script's end.
    void endTree();

protected:
    void setupChildProcess() override;
};
