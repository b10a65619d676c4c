/*
 * Keeps small settings and folders under the per-user data location. The path helpers all build on
 * appDataDir(); writing creates the folder, reading does not.
 */
#include "util/appdata.h"

#include "config/inilookup.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QStandardPaths>

QString appDataDir() { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); }

QString readAppDataIni(const QString &filename, const QString &session, const QString &key)
{
    const QString dir = appDataDir();
    // No folder means no value yet, the same answer as for a missing key.
    if (!QDir(dir).exists())
        return QString();
    // Section and key are joined with a slash: "ui" and "lang" look up "ui/lang".
    const QVariant value = iniLookup(dir + QLatin1Char('/') + filename, session + QLatin1Char('/') + key);
    return value.isNull() ? QString() : value.toString();
}

void writeAppDataIni(const QString &filename, const QString &session, const QString &key, const QString &val)
{
    const QString dir = appDataDir();
    // Creates missing parents as well and succeeds when the folder is already there.
    QDir().mkpath(dir);
    iniStore(dir + QLatin1Char('/') + filename, session + QLatin1Char('/') + key, val);
}

QString makeAppDataFolder(const QString &dirName)
{
    const QString path = appDataDir() + QLatin1Char('/') + dirName;
    QDir().mkpath(path);
    return path;
}

void copyToClipboard(const QString &text)
{
    // Only a GUI application has a clipboard (tools and tests may run a core application).
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}
