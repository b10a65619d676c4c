/*
 * Opens a temporary QSettings for each access, with read() and write() as the one way in and out.
 * The typed readers fall back to the caller's default on a null value, that is, when the key is
 * absent.
 */
#include "config/appsettings.h"

#include <QCoreApplication>
#include <QSettings>

AppSettings::AppSettings(QObject *parent, const QString &organisation, const QString &application)
    : QObject(parent),
      organisation_(organisation),
      application_(application.isEmpty() ? QCoreApplication::applicationName() : application)
{
}

QVariant AppSettings::read(const QString &key) const
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, organisation_, application_).value(key);
}

void AppSettings::write(const QString &key, const QVariant &value)
{
    // The temporary ends with this statement, and its destructor brings the value to the native
    // store.
    QSettings(QSettings::NativeFormat, QSettings::UserScope, organisation_, application_).setValue(key, value);
}

QString AppSettings::readString(const QString &key, const QString &def) const
{
    const QVariant v = read(key);
    return v.isNull() ? def : v.toString();
}

int AppSettings::readInt(const QString &key, int def) const
{
    const QVariant v = read(key);
    // A stored text that is no number, such as "abc", gives 0 here and not `def`.
    return v.isNull() ? def : v.toInt();
}

bool AppSettings::readBool(const QString &key, bool def) const
{
    const QVariant v = read(key);
    return v.isNull() ? def : v.toBool();
}

void AppSettings::writeString(const QString &key, const QString &value) { write(key, value); }
void AppSettings::writeInt(const QString &key, int value) { write(key, value); }
void AppSettings::writeBool(const QString &key, bool value) { write(key, value); }
