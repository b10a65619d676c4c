/*
 * Swaps a finished file in by renaming, and tidies up when that fails.
 */
#include "util/placefile.h"

#include <QDir>
#include <QFile>

QString placeFile(const QString &partial, const QString &target)
{
    // QFile::rename() does not overwrite, so the old target goes first.
    QFile::remove(target);
    QFile moved(partial);
    if (moved.rename(target))
        return QString();
    const QString why = QDir::toNativeSeparators(target) + QStringLiteral(": ") + moved.errorString();
    QFile::remove(partial);
    return why;
}
