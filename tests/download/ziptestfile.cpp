/*
 * Builds small zip archives with libzip, either at a given path or, by way of a temporary folder,
 * as bytes in memory. If making or reading one fails, the caller gets false or an empty array.
 */
#include "ziptestfile.h"

#include <QFile>
#include <QTemporaryDir>

#include <zip.h>

namespace ziptestfile {

bool make(const QString &path, const QList<QPair<QString, QByteArray>> &entries)
{
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
        return false;
    for (const auto &entry : entries) {
        // The source reads the bytes when the archive is closed: they must live until then.
        zip_source_t *source = zip_source_buffer(archive, entry.second.constData(), zip_uint64_t(entry.second.size()), 0);
        const zip_int64_t index = source ? zip_file_add(archive, entry.first.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            // The archive owns the source only once it has been added; until then it must be freed
            // here.
            zip_source_free(source);
            zip_discard(archive);
            return false;
        }
        zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    return zip_close(archive) == 0;
}

QByteArray bytes(const QList<QPair<QString, QByteArray>> &entries)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("made.zip"));
    // Declared after the folder, so it is closed before the folder is removed.
    QFile file(path);
    if (!make(path, entries) || !file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

} // namespace ziptestfile
