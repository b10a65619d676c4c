#pragma once
// Takes one file out of a zip archive (through libzip) into a path of our choosing: the
// entry's own path inside the archive never decides where anything is written.
#include <QString>

class ZipEntry
{
public:
    enum class Failure {
        None,
        Archive, // not a readable archive, no such entry, or a damaged one
        Write,   // the target could not be written
    };

    // Writes the first entry whose file name (its last path part) is `fileName` to
    // `target` + ".part", then renames it to `target`, replacing a file there. On failure
    // `why` says what went wrong, and nothing is left at either path.
    static Failure extract(const QString &archive, const QString &fileName, const QString &target, QString *why);
};
