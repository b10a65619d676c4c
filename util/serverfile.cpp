/*
 * Keeps track of the server file in use and brings new ones into the data folder. refresh() is the
 * one place that sets the path, checksum and release flag, from find() and sha256Of(). adopt()
 * copies to a partial name and hands over to settle(), which renames it and refreshes. The program
 * folder is searched first, so a file there wins over an adopted one.
 */
#include "util/serverfile.h"

#include "util/appdata.h"
#include "util/placefile.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

// The default program folder needs an existing QCoreApplication.
ServerFile::ServerFile(QObject *parent, const QString &programDir, const QString &dataDir)
    : QObject(parent),
      programDir_(programDir.isEmpty() ? QCoreApplication::applicationDirPath() : programDir),
      dataDir_(dataDir.isEmpty() ? appDataDir() : dataDir)
{
}

QString ServerFile::find(const QStringList &folders)
{
    for (const QString &folder : folders) {
        const QString candidate = QDir(folder).filePath(QString::fromLatin1(FileName));
        // A folder of that name does not count.
        if (QFileInfo(candidate).isFile())
            return QDir::toNativeSeparators(candidate);
    }
    return QString();
}

QByteArray ServerFile::sha256Of(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // A read error gives the same empty result as a file that cannot be opened.
    if (!hash.addData(&file))
        return QByteArray();
    return hash.result().toHex();
}

bool ServerFile::refresh()
{
    const QString found = find(folders());
    const QByteArray checksum = found.isEmpty() ? QByteArray() : sha256Of(found);
    // The checksum is compared too, so a file replaced under the same path is noticed.
    if (found == path_ && checksum == checksum_)
        return !found.isEmpty();
    path_ = found;
    checksum_ = checksum;
    // The empty checksum of a missing or unreadable file cannot match.
    knownRelease_ = checksum == ReleaseSha256;
    if (found.isEmpty())
        qWarning().noquote() << "Capture server file: none in" << folders().join(QStringLiteral(", "));
    else
        qInfo().noquote() << "Capture server file:" << found << "SHA-256" << checksum
                          << (knownRelease_ ? "(the scrcpy 3.0.2 server)" : "(not the scrcpy 3.0.2 server)");
    emit changed();
    return !found.isEmpty();
}

QStringList ServerFile::folders() const
{
    return {QDir::toNativeSeparators(programDir_), QDir::toNativeSeparators(dataDir_)};
}

QString ServerFile::adopt(const QString &chosen)
{
    const QUrl url(chosen);
    // A file URL is turned into a path; a plain path is used as it stands.
    const QString source = url.isLocalFile() ? url.toLocalFile() : chosen;
    if (!QFileInfo(source).isFile())
        return QDir::toNativeSeparators(source) + QStringLiteral(": no such file");
    if (!QDir().mkpath(dataDir_))
        return QDir::toNativeSeparators(dataDir_) + QStringLiteral(": cannot create the folder");
    const QString target = QDir(dataDir_).filePath(QString::fromLatin1(FileName));
    // Choosing the file already in place needs no copy. A missing target has an empty canonical
    // path, which cannot equal that of the existing source.
    if (QFileInfo(source).canonicalFilePath() == QFileInfo(target).canonicalFilePath()) {
        refresh();
        return QString();
    }
    // Copied beside the target first, so a failed copy never leaves half a file in its place.
    const QString partial = target + QStringLiteral(".part");
    // QFile::copy() refuses an existing destination, so a leftover partial file would block it.
    QFile::remove(partial);
    QFile from(source);
    if (!from.copy(partial))
        return QDir::toNativeSeparators(target) + QStringLiteral(": ") + from.errorString();
    qInfo().noquote() << "Capture server file: copied" << QDir::toNativeSeparators(source) << "to" << partial;
    return settle(partial);
}

QString ServerFile::settle(const QString &partial)
{
    const QString target = QDir(dataDir_).filePath(QString::fromLatin1(FileName));
    const QString why = placeFile(partial, target);
    if (why.isEmpty())
        qInfo().noquote() << "Capture server file: put in place as" << QDir::toNativeSeparators(target);
    // Needed after a failure too, since placeFile() removes the old target before it renames.
    refresh();
    return why;
}
