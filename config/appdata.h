#pragma once
// The per-user application data folder and the INI files in it: the configuration's, the
// streams' and the helpers' (Utils and FlvUtils offer the same operations to the scripts).
// The folder is looked up at each call.
#include <QString>

QString appDataDir();

// `session` + "/" + `key` of the INI file `filename` in the data folder; "" when the folder,
// the file or the key is missing. An empty session addresses the file's top level.
QString readAppDataIni(const QString &filename, const QString &session, const QString &key);
// Stores the value, creating the data folder and the file when missing.
void writeAppDataIni(const QString &filename, const QString &session, const QString &key,
                     const QString &val);

// The data folder + "/" + `dirName`, created with its parents when missing.
QString makeAppDataFolder(const QString &dirName);
