/*
 * Looks for adb in two places in a fixed order and returns the path with its origin. The path is
 * never empty, so a caller can start it without checking the origin first.
 */
#include "adb/adblocation.h"

#include <QStandardPaths>

AdbLocation findAdb(const QString &programDir, const QStringList &searchPaths)
{
    const QString adb = QStringLiteral("adb");
    const QString beside = QStandardPaths::findExecutable(adb, {programDir});
    if (!beside.isEmpty())
        return {beside, AdbLocation::ProgramFolder};
    // An empty list would make findExecutable search the process's PATH instead.
    if (!searchPaths.isEmpty()) {
        const QString onPath = QStandardPaths::findExecutable(adb, searchPaths);
        if (!onPath.isEmpty())
            return {onPath, AdbLocation::SearchPath};
    }
    return {programDir + QStringLiteral("/adb"), AdbLocation::NotFound};
}
