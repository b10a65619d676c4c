#pragma once
// The capture-server file ("scrcpy-server"): where it is looked for (the program's folder,
// then the user's data folder, which needs no root), whether it is the scrcpy 3.0.2 release's
// server (by SHA-256), and taking a file the user chose into the data folder. The file is
// pushed to the phone and run there with shell rights: the log says which file and which
// checksum each look-up found.
// GUI thread. Published to the documents as `serverFile`; `path` and `knownRelease` follow
// the last refresh().
#include <QByteArray>
#include <QObject>
#include <QString>

class ServerFile : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString path READ path NOTIFY changed)
    Q_PROPERTY(bool knownRelease READ knownRelease NOTIFY changed)
public:
    static constexpr const char *FileName = "scrcpy-server";
    // SHA-256 of the scrcpy 3.0.2 release's server file.
    static constexpr const char *ReleaseSha256 = "e19fe024bfa3367809494407ad6ca809a6f6e77dac95e99f85ba75144e0ba35d";

    // Folders default to the program's folder and the user's data folder.
    explicit ServerFile(QObject *parent = nullptr, const QString &programDir = QString(),
                        const QString &dataDir = QString());

    // The first of the folders that holds a file of that name; empty when none does.
    static QString find(const QStringList &folders);
    // Hex SHA-256 of the file; empty when it cannot be read.
    static QByteArray sha256Of(const QString &path);

    // Looks again; true when a file was found.
    Q_INVOKABLE bool refresh();
    // The folders looked in, in order, for the user to read.
    Q_INVOKABLE QStringList folders() const;
    // Copies the chosen file (a path or a file: URL) into the data folder, replacing the copy
    // there, then looks again. "" when done, else the path and the system's reason.
    Q_INVOKABLE QString adopt(const QString &chosen);
    // Puts a finished file (in the data folder, on the same disk) in place by renaming it,
    // then looks again. "" when done, else the path and the system's reason.
    QString settle(const QString &partial);

    QString path() const { return path_; }
    bool knownRelease() const { return knownRelease_; }

signals:
    void changed();

private:
    QString programDir_;
    QString dataDir_;
    QString path_;
    QByteArray checksum_;
    bool knownRelease_ = false;
};
