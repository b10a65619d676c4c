#pragma once
// A phone's file system, held in memory: files with mode and time, and directories.
// Like the shell user of a real phone, only /data/local/tmp and /sdcard are writable;
// writing a file creates its missing parent folders, as adbd does for a push.
#include <QByteArray>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

class FileStore
{
public:
    enum class Result { Ok, NotFound, IsDirectory, NotDirectory, PermissionDenied };
    struct File
    {
        QByteArray data;
        quint32 mode = 0100644;
        qint64 mtime = 0;
    };
    static constexpr quint32 DirectoryMode = 040771;

    FileStore();

    // Absolute form of a phone path: relative paths start at "/", "." and ".." are resolved.
    static QString normalize(const QString &path);
    // The error text a phone's tools print for a result ("No such file or directory"...).
    static QString describe(Result result);

    bool isDirectory(const QString &path) const;
    const File *file(const QString &path) const;
    Result write(const QString &path, const File &file);
    // Copies a file; a destination that is a directory receives the source's name.
    Result copy(const QString &source, const QString &destination);
    // Removes a file, or with recursive also a directory and all below it.
    Result remove(const QString &path, bool recursive);
    // Names directly inside a directory, sorted.
    QStringList list(const QString &directory) const;

private:
    static bool writable(const QString &path);
    void addParents(const QString &path);

    QMap<QString, File> m_files;
    QSet<QString> m_directories;
};
