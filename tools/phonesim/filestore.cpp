/*
 * Keeps a small file tree in two flat containers keyed by full path: a map of files and a set of
 * directories. Public calls normalize their paths first, so that equal paths compare equal, and
 * the helpers expect that form. All changes to files pass the writable check, and copy ends in
 * write to get the same checks. A path is never both file and directory, which write ensures by
 * looking at the target and at its ancestors.
 */
#include "tools/phonesim/filestore.h"

#include <QDir>

namespace {
const QStringList kWritableRoots = {QStringLiteral("/data/local/tmp"), QStringLiteral("/sdcard")};

QString parentOf(const QString &path)
{
    // "/sdcard/a" gives "/sdcard"; "/sdcard" and "/" both give "/", so climbing by this function
    // stops at the root.
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

bool isBelow(const QString &path, const QString &directory)
{
    // The added slash keeps "/sdcard2" from counting as below "/sdcard". A path is not below
    // itself.
    return directory == QLatin1String("/") ? path != directory
                                           : path.startsWith(directory + QLatin1Char('/'));
}
} // namespace

FileStore::FileStore()
{
    // Each level is listed because a directory exists only if it is in the set; having
    // "/data/local" does not imply "/data".
    for (const char *dir : {"/", "/data", "/data/local", "/data/local/tmp", "/sdcard", "/system",
                            "/system/bin"})
        m_directories.insert(QString::fromLatin1(dir));
}

QString FileStore::normalize(const QString &path)
{
    const QString absolute = path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path;
    QString clean = QDir::cleanPath(absolute);
    // cleanPath keeps a leading "/.." ; the root's parent is the root.
    while (clean.startsWith(QLatin1String("/..")))
        clean = QDir::cleanPath(QLatin1Char('/') + clean.mid(3));
    return clean.isEmpty() ? QStringLiteral("/") : clean;
}

QString FileStore::describe(Result result)
{
    switch (result) {
    case Result::Ok:
        return {};
    case Result::NotFound:
        return QStringLiteral("No such file or directory");
    case Result::IsDirectory:
        return QStringLiteral("Is a directory");
    case Result::NotDirectory:
        return QStringLiteral("Not a directory");
    case Result::PermissionDenied:
        return QStringLiteral("Permission denied");
    }
    return {};
}

bool FileStore::isDirectory(const QString &path) const
{
    return m_directories.contains(normalize(path));
}

const FileStore::File *FileStore::file(const QString &path) const
{
    // The pointer leads into the map, so use it before the store changes. A directory gives null
    // too.
    const auto it = m_files.constFind(normalize(path));
    return it == m_files.constEnd() ? nullptr : &it.value();
}

bool FileStore::writable(const QString &path)
{
    for (const QString &root : kWritableRoots) {
        if (isBelow(path, root))
            return true;
    }
    return false;
}

void FileStore::addParents(const QString &path)
{
    // For "/sdcard/a/b/c.txt" this adds "/sdcard/a/b" and "/sdcard/a", then stops at the known
    // "/sdcard".
    for (QString dir = parentOf(path); !m_directories.contains(dir); dir = parentOf(dir))
        m_directories.insert(dir);
}

FileStore::Result FileStore::write(const QString &path, const File &file)
{
    const QString target = normalize(path);
    if (m_directories.contains(target))
        return Result::IsDirectory;
    // If "/sdcard/a" is a file, "/sdcard/a/b" is refused here; otherwise addParents would make
    // "/sdcard/a" a directory as well.
    for (QString dir = parentOf(target); dir != QLatin1String("/"); dir = parentOf(dir)) {
        if (m_files.contains(dir))
            return Result::NotDirectory;
    }
    if (!writable(target))
        return Result::PermissionDenied;
    addParents(target);
    m_files.insert(target, file);
    return Result::Ok;
}

FileStore::Result FileStore::copy(const QString &source, const QString &destination)
{
    const QString from = normalize(source);
    if (m_directories.contains(from))
        return Result::IsDirectory;
    const auto it = m_files.constFind(from);
    if (it == m_files.constEnd())
        return Result::NotFound;
    QString to = normalize(destination);
    // Unlike write, copy creates no folders: the destination's parent must exist already. Copying
    // "/sdcard/a.txt" to "/data/local/tmp" ends up at "/data/local/tmp/a.txt".
    if (m_directories.contains(to))
        to = normalize(to + QLatin1Char('/') + from.section(QLatin1Char('/'), -1));
    else if (!m_directories.contains(parentOf(to)))
        return m_files.contains(parentOf(to)) ? Result::NotDirectory : Result::NotFound;
    return write(to, it.value());
}

FileStore::Result FileStore::remove(const QString &path, bool recursive)
{
    const QString target = normalize(path);
    if (m_files.contains(target)) {
        if (!writable(target))
            return Result::PermissionDenied;
        m_files.remove(target);
        return Result::Ok;
    }
    if (!m_directories.contains(target))
        return Result::NotFound;
    if (!recursive)
        return Result::IsDirectory;
    // The writable roots are not below themselves, so "/sdcard" itself cannot be removed, only
    // what it holds.
    if (!writable(target))
        return Result::PermissionDenied;
    m_directories.remove(target);
    for (auto it = m_files.begin(); it != m_files.end();)
        it = isBelow(it.key(), target) ? m_files.erase(it) : std::next(it);
    for (auto it = m_directories.begin(); it != m_directories.end();)
        it = isBelow(*it, target) ? m_directories.erase(it) : std::next(it);
    return Result::Ok;
}

QStringList FileStore::list(const QString &directory) const
{
    const QString dir = normalize(directory);
    QStringList names;
    auto consider = [&](const QString &path) {
        // The root is its own parent; without the first test it would list itself under an empty
        // name.
        if (path != dir && parentOf(path) == dir)
            names.append(path.section(QLatin1Char('/'), -1));
    };
    for (auto it = m_files.constBegin(); it != m_files.constEnd(); ++it)
        consider(it.key());
    for (const QString &sub : m_directories)
        consider(sub);
    // The set has no fixed order, so sorting keeps the result stable. An unknown directory gives
    // an empty list, not an error.
    names.sort();
    return names;
}
