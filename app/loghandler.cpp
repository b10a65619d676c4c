#include "app/loghandler.h"

#include "config/appdata.h"

#include <QFile>
#include <QMutex>
#include <QTextStream>

#include <cstdlib>
#include <memory>

namespace {

// Created on the first message and kept to process exit; guarded by `logMutex`.
struct LogFile {
    QFile file;
    QTextStream stream{&file};
};

QMutex logMutex;
std::unique_ptr<LogFile> logFile;

void writeLine(const QString &prefix, const QString &message)
{
    QMutexLocker lock(&logMutex);
    if (!logFile) {
        logFile = std::make_unique<LogFile>();
        logFile->file.setFileName(appDataDir() + QStringLiteral("/Tavimo.log"));
    }
    // Write-only without append truncates: each run starts a new log. While the folder is
    // missing the open fails and the message is dropped; the next message tries again.
    if (!logFile->file.isOpen() && !logFile->file.open(QIODevice::WriteOnly))
        return;
    logFile->stream << prefix << message << '\n';
    logFile->stream.flush();
}

void handleMessage(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    writeLine(logLinePrefix(type, QDateTime::currentDateTime()), message);
    if (type == QtFatalMsg)
        std::abort();
}

} // namespace

QString logLinePrefix(QtMsgType type, const QDateTime &when)
{
    const char *pattern = nullptr;
    switch (type) {
    case QtDebugMsg: pattern = "%1 Debug: "; break;
    case QtInfoMsg: pattern = "%1 Info: "; break;
    case QtWarningMsg: pattern = "%1 Warning: "; break;
    case QtCriticalMsg: pattern = "%1 Critical: "; break;
    case QtFatalMsg: pattern = "%1 Fatal: "; break;
    }
    if (!pattern)
        return QString();
    return QString::fromLatin1(pattern).arg(when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")));
}

void installLogHandler() { qInstallMessageHandler(handleMessage); }
