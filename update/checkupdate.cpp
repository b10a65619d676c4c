/*
 * Reads a text file on a worker thread: startCheck() stores the arguments and starts the thread,
 * and run() emits the content.
 */
#include "update/checkupdate.h"

#include "config/appdata.h"

#include <QDir>
#include <QFile>
#include <QMutexLocker>

CheckUpdate::CheckUpdate(QObject *parent) : QThread(parent) {}

// Destroying a QThread that is still running aborts the program.
CheckUpdate::~CheckUpdate() { wait(); }

QString CheckUpdate::appDataFile(const QString &name) const
{
    static const QString folder = QDir::toNativeSeparators(appDataDir());
    return folder + QDir::separator() + name;
}

void CheckUpdate::startCheck(const QString &_filename, const QString &_localversion, const QString &_lang)
{
    {
        const QMutexLocker lock(&mutex_);
        filename_ = _filename;
        localVersion_ = _localversion;
        lang_ = _lang;
    }
    if (!isRunning())
        start(QThread::InheritPriority);
}

void CheckUpdate::run()
{
    QString filename;
    QString lang;
    {
        // Copied out so that the lock is not held during the read, which would block startCheck()
        // on the calling thread.
        const QMutexLocker lock(&mutex_);
        filename = filename_;
        lang = lang_;
    }
    QFile file(filename);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QString data = QString::fromUtf8(file.readAll());
    file.close();
    {
        const QMutexLocker lock(&mutex_);
        data_ = data;
    }
    emit newVerionData(data, lang);
}
