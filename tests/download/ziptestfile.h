#pragma once
// Zip archives made for a test, through the same library the program reads them with.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace ziptestfile {
// Writes an archive at `path` holding the entries (name inside the archive, content), stored
// uncompressed so a test can find and damage an entry's bytes. True when written.
bool make(const QString &path, const QList<QPair<QString, QByteArray>> &entries);
// The archive's bytes, made in a temporary file.
QByteArray bytes(const QList<QPair<QString, QByteArray>> &entries);
} // namespace ziptestfile
