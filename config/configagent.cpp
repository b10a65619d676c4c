/*
 * Answers lookups in two "Config.ini" files through getConfigFrom, which adds the section, the
 * default and the joining of lists. Writes go to the per-user file alone. The installation's file
 * supplies the version and the update address.
 */
#include "config/configagent.h"

#include "config/inilookup.h"
#include "config/appdata.h"

#include <QCoreApplication>
#include <QDir>

namespace {
QString sectionKey(const QString &session, const QString &key)
{
    // An empty session means the section "default": key "lang" is looked up as "default/lang", not
    // at the file's top level. Reading and writing share this rule, so both find the same entry.
    return (session.isEmpty() ? QStringLiteral("default") : session) + QLatin1Char('/') + key;
}
} // namespace

ConfigAgent::ConfigAgent(QObject *parent) : QObject(parent) {}

QString ConfigAgent::userConfigPath()
{
    static const QString path = appDataDir() + QDir::separator() + QStringLiteral("Config.ini");
    return path;
}

QString ConfigAgent::programConfigPath()
{
    return QCoreApplication::applicationDirPath() + QDir::separator() + QStringLiteral("Config.ini");
}

QString ConfigAgent::getAppVersion(const QString &def) const
{
    return getConfigFrom(programConfigPath(), QStringLiteral("version"), def);
}

QString ConfigAgent::getConfig(const QString &key, const QString &defaultVal, const QString &session) const
{
    return getConfigFrom(userConfigPath(), key, defaultVal, session);
}

QString ConfigAgent::getConfigFrom(const QString &filename, const QString &key,
                                   const QString &defaultVal, const QString &session) const
{
    // A line `name=a,b` comes back as the list "a", "b" and leaves as "a,b"; a plain text becomes
    // a list of one and is unchanged by the join.
    QVariant value = iniLookup(filename, sectionKey(session, key));
    if (value.isNull())
        value = defaultVal;
    // An unquoted value with commas is read back as a list; hand it out as one text.
    return value.toStringList().join(QLatin1Char(','));
}

void ConfigAgent::setConfig(const QString &key, const QString &value, const QString &session)
{
    iniStore(QDir::fromNativeSeparators(userConfigPath()), sectionKey(session, key), value);
}

QString ConfigAgent::getFreeMaxDisk(const QString &) const { return QString(); }

bool ConfigAgent::mkFullPath(const QString &path) const
{
    // An existing folder counts as success, without asking for its creation.
    return QDir(path).exists() || QDir().mkpath(path);
}

QString ConfigAgent::getUpdateUrl() const
{
    return getConfigFrom(programConfigPath(), QStringLiteral("updateVersionUrl"));
}
