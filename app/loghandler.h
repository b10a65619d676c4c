#pragma once
// The process-wide log handler: every Qt message, from any thread, becomes one time-stamped
// line in "Tavimo.log" in the application data folder. The file is emptied by the first
// message of each run. One mutex guards the file; each line is flushed at once.
#include <QDateTime>
#include <QString>
#include <QtGlobal>

// Installs the handler; call after the application identity is set.
void installLogHandler();

// "yyyy-MM-dd hh:mm:ss.zzz Level: " for the five message types, "" for any other.
QString logLinePrefix(QtMsgType type, const QDateTime &when);
