/*
 * Opens a QSettings on the given file for one lookup or one store, and converts serials to key
 * names that hold no separator.
 */
#include "config/inilookup.h"

#include <QSettings>
#include <QUrl>

QVariant iniLookup(const QString &path, const QString &key)
{
    QSettings settings(path, QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    QVariant value = settings.value(key);
    if (value.isNull()) {
        settings.setIniCodec("UTF-16");
        value = settings.value(key);
    }
    return value;
}

void iniStore(const QString &path, const QString &key, const QString &value)
{
    QSettings settings(path, QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    // The file is written when `settings` is destroyed at the end of the function.
    settings.setValue(key, value);
}

QString iniKeyOf(const QString &serial) { return QString::fromLatin1(QUrl::toPercentEncoding(serial)); }

QString serialOfIniKey(const QString &key) { return QUrl::fromPercentEncoding(key.toLatin1()); }
