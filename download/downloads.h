#pragma once
// What a first run needs, fetched on request and checked: the capture server (a checked file,
// put in place through ServerFile) and the sound app (a checked release archive, from which
// the app file is taken into the data folder, where the sound forwarder looks first).
// Addresses and checksums come only from the installation's Config.ini beside the program
// (section "download"), never from the user's files. Published to the documents as
// `downloads`.
// GUI thread. Owns the network manager and both fetches; borrows the ServerFile, which must
// outlive it. Its end cancels a running download and leaves no `.part` file.
#include "download/filefetch.h"

#include <QNetworkAccessManager>
#include <QObject>

class ServerFile;

class Downloads : public QObject
{
    Q_OBJECT
    Q_PROPERTY(FileFetch *server READ server CONSTANT)
    Q_PROPERTY(FileFetch *soundApp READ soundApp CONSTANT)
public:
    // Folders default to the program's folder and the user's data folder.
    explicit Downloads(ServerFile &serverFile, const QString &programDir = QString(),
                       const QString &dataDir = QString(), int stallLimitMs = FileFetch::StallLimitMs,
                       QObject *parent = nullptr);

    // The file in the release archive that is the sound app.
    static constexpr const char *SoundAppEntry = "sndcpy.apk";

    FileFetch *server() { return &server_; }
    FileFetch *soundApp() { return &soundApp_; }

private:
    // Reads the section "download" of the Config.ini in the program's folder.
    void configure(const QString &programDir);

    QNetworkAccessManager network_;
    QString dataDir_;
    FileFetch server_;
    FileFetch soundApp_;
};
