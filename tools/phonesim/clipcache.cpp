#include "tools/phonesim/clipcache.h"

#include <QFile>
#include <QProcess>
#include <QtMath>

ClipCache::ClipCache(QObject *parent) : QObject(parent) {}

void ClipCache::request(const QSize &size, double fps, int bitRate, QObject *context, Done done)
{
    const QString key = QStringLiteral("%1x%2-%3-%4").arg(size.width()).arg(size.height()).arg(fps).arg(bitRate);
    const auto made = m_clips.constFind(key);
    if (made != m_clips.constEnd()) {
        done(made.value(), {});
        return;
    }
    const bool started = m_waiting.contains(key);
    m_waiting[key].append({context, std::move(done)});
    if (!started)
        encode(key, size, fps, bitRate);
}

void ClipCache::encode(const QString &key, const QSize &size, double fps, int bitRate)
{
    if (!m_folder.isValid()) {
        deliver(key, {}, QStringLiteral("no temporary folder for the screen clip"));
        return;
    }
    const QString path = m_folder.filePath(key + QStringLiteral(".h264"));
    auto *ffmpeg = new QProcess(this);
    ffmpeg->setProcessChannelMode(QProcess::MergedChannels);
    // Two seconds with one key frame at the start; zerolatency leaves out B-frames, as a
    // phone's encoder does.
    const QStringList arguments{
        QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
        QStringLiteral("-nostdin"), QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"),
        QStringLiteral("-i"),
        QStringLiteral("testsrc=size=%1x%2:rate=%3").arg(size.width()).arg(size.height()).arg(fps),
        QStringLiteral("-t"), QStringLiteral("2"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
        QStringLiteral("-preset"), QStringLiteral("ultrafast"), QStringLiteral("-tune"),
        QStringLiteral("zerolatency"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
        QStringLiteral("-b:v"), QString::number(bitRate), QStringLiteral("-g"), QString::number(qCeil(fps * 2)),
        QStringLiteral("-f"), QStringLiteral("h264"), path};
    connect(ffmpeg, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            [this, ffmpeg, key, path](int code, QProcess::ExitStatus status) {
                ffmpeg->deleteLater();
                QFile file(path);
                if (status != QProcess::NormalExit || code != 0 || !file.open(QIODevice::ReadOnly)) {
                    deliver(key, {}, QStringLiteral("ffmpeg could not encode the screen clip: %1")
                                         .arg(QString::fromLocal8Bit(ffmpeg->readAll()).trimmed()));
                    return;
                }
                const QByteArray clip = file.readAll();
                file.remove();
                m_clips.insert(key, clip);
                deliver(key, clip, {});
            });
    connect(ffmpeg, &QProcess::errorOccurred, this, [this, ffmpeg, key](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        ffmpeg->deleteLater();
        deliver(key, {}, QStringLiteral("ffmpeg could not be started"));
    });
    ffmpeg->start(QStringLiteral("ffmpeg"), arguments);
}

void ClipCache::deliver(const QString &key, const QByteArray &clip, const QString &error)
{
    const QList<Waiter> waiters = m_waiting.take(key);
    for (const Waiter &waiter : waiters) {
        if (waiter.context)
            waiter.done(clip, error);
    }
}
