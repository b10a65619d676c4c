#pragma once
// Reading adb's answers to the device list's tasks. Pure.
#include <QString>

namespace adbreply {

// adb's report of a finished push: "… file pushed." from older versions, "1 file pushed,
// 0 skipped." (with a speed in between on some) from newer ones.
bool isPushReport(const QString &output);

// The first non-empty line of a process's error text, else of its output; "" without either.
QString firstLine(const QString &errorOutput, const QString &output);

// What a capture server that ended says about why: its first ERROR line (a warning may come
// before it); "" when it wrote none.
QString serverError(const QString &errorOutput, const QString &output);

// Whether that line is the server refusing our version.
bool isVersionMismatch(const QString &line);

// "connected to …" and "already connected to …" are the two good answers of "adb connect".
bool isConnected(const QString &output);

// The "ip:port" an "adb connect" answer names, "" when none.
QString connectAddress(const QString &output);

} // namespace adbreply
