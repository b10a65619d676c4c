/*
 * Sets up two fetches that share one network manager, each with its `.part` file in the data
 * folder and a check that puts the finished file in place. The constructor only builds and
 * configures them. The checks run later, when a fetch hands over its part file, and their verdict
 * becomes its outcome.
 */
#include "download/downloads.h"

#include "audio/audiooutput.h"
#include "config/inilookup.h"
#include "download/zipentry.h"
#include "util/appdata.h"
#include "util/serverfile.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>

// The initialisers rely on the order of the members in the class: dataDir_ and network_ must be
// declared before the fetches that use them.
Downloads::Downloads(ServerFile &serverFile, const QString &programDir, const QString &dataDir, int stallLimitMs,
                     QObject *parent)
    : QObject(parent), dataDir_(dataDir.isEmpty() ? appDataDir() : dataDir),
      server_(network_, QDir(dataDir_).filePath(QStringLiteral("scrcpy-server.download.part")),
              [&serverFile](const QString &part) {
                  // An empty text from settle means success; anything else is the reason shown
                  // with PLACE_FAILED.
                  const QString why = serverFile.settle(part);
                  return FetchCheck::Verdict{why.isEmpty() ? FetchOutcome::DONE : FetchOutcome::PLACE_FAILED, why};
              },
              stallLimitMs),
      soundApp_(network_, QDir(dataDir_).filePath(QStringLiteral("sndcpy.zip.download.part")),
                [this](const QString &part) {
                    QString why;
                    // The two failures stay apart because they point to different causes: the
                    // downloaded archive, or writing the app file into the data folder.
                    switch (ZipEntry::extract(part, QString::fromLatin1(SoundAppEntry),
                                              QDir(dataDir_).filePath(QString::fromLatin1(AudioOutput::AppFileName)), &why)) {
                    case ZipEntry::Failure::None:
                        break;
                    case ZipEntry::Failure::Archive:
                        return FetchCheck::Verdict{FetchOutcome::BAD_ARCHIVE, why};
                    case ZipEntry::Failure::Write:
                        return FetchCheck::Verdict{FetchOutcome::PLACE_FAILED, why};
                    }
                    qInfo().noquote() << "Sound app file: put in place in" << QDir::toNativeSeparators(dataDir_);
                    return FetchCheck::Verdict{FetchOutcome::DONE, QString()};
                },
                stallLimitMs)
{
    configure(programDir.isEmpty() ? QCoreApplication::applicationDirPath() : programDir);
}

void Downloads::configure(const QString &programDir)
{
    const QString ini = QDir(programDir).filePath(QStringLiteral("Config.ini"));
    // Surrounding blanks are trimmed, so a stray space in the ini does not end up in an address or
    // checksum.
    const auto value = [&ini](const char *key) {
        return iniLookup(ini, QStringLiteral("download/") + QLatin1String(key)).toString().trimmed();
    };
    server_.setSource(QUrl(value("serverUrl")), value("serverSha256").toLatin1());
    soundApp_.setSource(QUrl(value("sndcpyUrl")), value("sndcpySha256").toLatin1());
}
