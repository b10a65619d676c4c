/*
 * Builds paths under the per-user data folder and hands them to iniLookup and iniStore; the reader
 * leaves a missing folder alone, the other two functions create it.
 */
#include "config/appdata.h"

#include "config/inilookup.h"

#include <QDir>
#include <QStandardPaths>

QString appDataDir() { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); }

QString readAppDataIni(const QString &filename, const QString &session, const QString &key)
{
    const QString dir = appDataDir();
    if (!QDir(dir).exists())
        return QString();
    // An empty session gives "/name" as the key; QSettings drops the leading slash, so the top
    // level is read.
    const QVariant value = iniLookup(dir + QLatin1Char('/') + filename, session + QLatin1Char('/') + key);
    return value.isNull() ? QString() : value.toString();
}

void writeAppDataIni(const QString &filename, const QString &session, const QString &key, const QString &val)
{
    const QString dir = appDataDir();
    QDir().mkpath(dir);
    iniStore(dir + QLatin1Char('/') + filename, session + QLatin1Char('/') + key, val);
}

QString makeAppDataFolder(const QString &dirName)
{
    const QString path = appDataDir() + QLatin1Char('/') + dirName;
    QDir().mkpath(path);
    return path;
}
