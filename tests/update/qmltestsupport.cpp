/*
 * Gives QML test documents helper calls that read files and settings afresh on each call, and
 * captures log output in a list shared by the whole process. The capture state sits outside the
 * class because a Qt message handler is a plain function without an object. clearLog() has to run
 * before logContains() can find anything, since it is what installs the handler.
 */
#include "qmltestsupport.h"

#include "testenv.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSettings>
#include <QStandardPaths>

namespace {

QMutex logMutex;
QStringList logLines;
QtMessageHandler previousHandler = nullptr;

} // namespace

QmlTestSupport::QmlTestSupport(QObject *parent) : QObject(parent) {}

// Puts back the handler that clearLog() displaced; if none was stored, the null pointer selects
// Qt's default handler.
QmlTestSupport::~QmlTestSupport() { qInstallMessageHandler(previousHandler); }

void QmlTestSupport::captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        // Messages can arrive from other threads. The lock ends with this block, so the next
        // handler does not run while the non-recursive mutex is held.
        const QMutexLocker lock(&logMutex);
        logLines << message;
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

void QmlTestSupport::route(const QString &path, const QString &body) { server_.route(path, body.toUtf8()); }

QString QmlTestSupport::url(const QString &path) const { return server_.url(path); }

QString QmlTestSupport::unreachableUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/update.json").arg(unreachable_.port());
}

void QmlTestSupport::setUpdateUrl(const QString &url)
{
    QFile file(QCoreApplication::applicationDirPath() + QStringLiteral("/Config.ini"));
    // Truncating drops the previous test's address. Failure aborts the run, because later checks
    // would otherwise use old settings.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write the installation's Config.ini");
    file.write("[default]\nversion=2.2.4\nupdateVersionUrl=" + url.toUtf8() + "\n");
}

QString QmlTestSupport::userBootConfigPath() const
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/config/userdata.ini");
}

QString QmlTestSupport::userBootValue(const QString &key) const
{
    return QSettings(userBootConfigPath(), QSettings::IniFormat).value(key).toString();
}

bool QmlTestSupport::fileExists(const QString &path) const { return QFile::exists(path); }

bool QmlTestSupport::removeFile(const QString &path) { return QFile::remove(path); }

QString QmlTestSupport::readFile(const QString &path) const { return QString::fromUtf8(testenv::readFile(path)); }

bool QmlTestSupport::logContains(const QString &text) const
{
    const QMutexLocker lock(&logMutex);
    // Matches within one message at a time; text spread over two messages is not found.
    return std::any_of(logLines.cbegin(), logLines.cend(), [&text](const QString &line) { return line.contains(text); });
}

void QmlTestSupport::clearLog()
{
    // The test runner installs its own handler when it starts logging, after this object
    // exists; capture from here on and pass every message on to it.
    const QtMessageHandler current = qInstallMessageHandler(&QmlTestSupport::captureMessage);
    // On a second call the handler replaced is captureMessage itself; storing that would make it
    // call itself without end.
    if (current != &QmlTestSupport::captureMessage)
        previousHandler = current;
    const QMutexLocker lock(&logMutex);
    logLines.clear();
}
