/*
 * Copies a single named entry from a zip archive to a chosen path. extract() opens the archive,
 * finds the entry, streams it into a partial file beside the target and calls placeFile() only
 * once all of it was read and written. The two closers release libzip's handles on whichever path
 * the function returns.
 */
#include "download/zipentry.h"

#include "util/placefile.h"

#include <QDir>
#include <QFile>

#include <memory>

#include <zip.h>

namespace {
struct ArchiveCloser {
    // Discard rather than close: nothing was changed, so there is nothing to write back.
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
struct EntryCloser {
    void operator()(zip_file_t *entry) const { zip_fclose(entry); }
};

QString zipError(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    // The text belongs to the error object, so it is copied before zip_error_fini() frees it.
    const QString text = QString::fromLocal8Bit(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}
} // namespace

ZipEntry::Failure ZipEntry::extract(const QString &archivePath, const QString &fileName, const QString &target,
                                    QString *why)
{
    // why must not be null; success leaves it untouched.
    const auto fail = [why](Failure failure, const QString &text) {
        *why = text;
        return failure;
    };
    int code = 0;
    std::unique_ptr<zip_t, ArchiveCloser> archive(
        zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
    if (!archive)
        return fail(Failure::Archive, QStringLiteral("not a readable zip archive (%1)").arg(zipError(code)));
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    zip_int64_t found = -1;
    for (zip_int64_t i = 0; i < count && found < 0; ++i) {
        const char *name = zip_get_name(archive.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        const QString entry = name ? QString::fromUtf8(name) : QString();
        // An entry "bin/tool.exe" matches "tool.exe", while a folder entry "bin/" yields an empty
        // last part.
        if (entry.section(QLatin1Char('/'), -1) == fileName)
            found = i;
    }
    if (found < 0)
        return fail(Failure::Archive, QStringLiteral("the archive holds no %1").arg(fileName));
    // Declared after the archive, so it is destroyed first: the entry must be closed before its
    // archive goes.
    std::unique_ptr<zip_file_t, EntryCloser> entry(zip_fopen_index(archive.get(), zip_uint64_t(found), 0));
    if (!entry)
        return fail(Failure::Archive, QStringLiteral("%1 cannot be read from the archive (%2)")
                                          .arg(fileName, QString::fromLocal8Bit(zip_strerror(archive.get()))));

    const QString partial = target + QStringLiteral(".part");
    QFile out(partial);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(Failure::Write, QDir::toNativeSeparators(partial) + QStringLiteral(": ") + out.errorString());
    Failure failure = Failure::None;
    char buffer[64 * 1024];
    for (;;) {
        const zip_int64_t n = zip_fread(entry.get(), buffer, sizeof buffer);
        if (n < 0) {
            // A damaged entry fails its CRC check here.
            failure = fail(Failure::Archive, QStringLiteral("%1 is damaged in the archive (%2)")
                                                 .arg(fileName, QString::fromLocal8Bit(zip_file_strerror(entry.get()))));
            break;
        }
        if (n == 0)
            break;
        if (out.write(buffer, n) != n) {
            failure = fail(Failure::Write, QDir::toNativeSeparators(partial) + QStringLiteral(": ") + out.errorString());
            break;
        }
    }
    // Buffered bytes may only now meet a full disk, so a failed flush must stop the file from
    // being placed.
    if (failure == Failure::None && !out.flush())
        failure = fail(Failure::Write, QDir::toNativeSeparators(partial) + QStringLiteral(": ") + out.errorString());
    // Closed before removal or renaming, which Windows refuses for an open file.
    out.close();
    if (failure != Failure::None) {
        QFile::remove(partial);
        return failure;
    }
    const QString placed = placeFile(partial, target);
    return placed.isEmpty() ? Failure::None : fail(Failure::Write, placed);
}
