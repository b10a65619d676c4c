#pragma once
// Where the adb program is: beside the program first, then on the search path.
#include <QString>
#include <QStringList>

struct AdbLocation
{
    enum Origin { ProgramFolder, SearchPath, NotFound };
    QString path;
    Origin origin;
};

// The executable "adb" in `programDir`; else the first one in `searchPaths`; else
// `programDir` + "/adb", which then fails to start like any missing program.
AdbLocation findAdb(const QString &programDir, const QStringList &searchPaths);
