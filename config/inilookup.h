#pragma once
// Reading one value from an INI file the way all our INI readers do: UTF-8 first, and when
// the key is not found, once more as UTF-16 (files saved by Windows editors).
#include <QString>
#include <QVariant>

// The value of `key` ("section/name") in the INI file `path`; a null QVariant when absent.
QVariant iniLookup(const QString &path, const QString &key);

// A serial (a phone's, an adb connection's) as one INI key and back: "/" and "\" would
// otherwise split it into groups.
QString iniKeyOf(const QString &serial);
QString serialOfIniKey(const QString &key);

// Stores `value` as text under `key` in the INI file `path` (UTF-8), creating the file.
void iniStore(const QString &path, const QString &key, const QString &value);
