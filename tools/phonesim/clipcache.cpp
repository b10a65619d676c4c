/*
 * Makes short test clips of picture or sound by running ffmpeg once per distinct key and hands the
 * bytes to whoever asked. A request turns its parameters into a key and an ffmpeg argument list;
 * ask answers from memory, joins a run already under way or starts one. The encoder writes into a
 * temporary folder, and when the process ends the bytes move into memory and deliver calls the
 * waiting callbacks. Only successes are kept, so a key that failed is encoded afresh at the next
 * request.
 */
#include "tools/phonesim/clipcache.h"

#include <QFile>
#include <QProcess>
#include <QtMath>

ClipCache::ClipCache(QObject *parent) : QObject(parent) {}

namespace {

// Channel mixes that tint the pattern: every output channel but one stays dark.
QString tint(ClipCache::Picture picture)
{
    // Each pair names the output channel, then the input it draws on. For the back camera a grey
    // pixel of 100, 100, 100 becomes red 10, green 10 and blue 0.4 * 300 = 120.
    switch (picture) {
    case ClipCache::Picture::Screen:
        break;
    case ClipCache::Picture::BackCamera:
        return QStringLiteral(",colorchannelmixer=rr=0.1:gg=0.1:br=0.4:bg=0.4:bb=0.4");
    case ClipCache::Picture::FrontCamera:
        return QStringLiteral(",colorchannelmixer=rr=0.1:gr=0.4:gg=0.4:gb=0.4:bb=0.1");
    case ClipCache::Picture::OtherCamera:
        return QStringLiteral(",colorchannelmixer=rr=0.4:rg=0.4:rb=0.4:gg=0.1:bb=0.1");
    }
    return {};
}

} // namespace

void ClipCache::request(Picture picture, const QSize &size, double fps, int bitRate, QObject *context, Done done)
{
    // Everything that changes the encoded bytes must be in the key, or two different clips would
    // share one entry. The key doubles as the file name, for example 1-1080x2400-30-8000000.h264.
    const QString key = QStringLiteral("%1-%2x%3-%4-%5.h264")
                            .arg(int(picture))
                            .arg(size.width())
                            .arg(size.height())
                            .arg(fps)
                            .arg(bitRate);
    // Two seconds with one key frame at the start; zerolatency leaves out B-frames, as a
    // phone's encoder does.
    const QStringList input{
        QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("testsrc=size=%1x%2:rate=%3").arg(size.width()).arg(size.height()).arg(fps) + tint(picture),
        QStringLiteral("-t"), QStringLiteral("2"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
        QStringLiteral("-preset"), QStringLiteral("ultrafast"), QStringLiteral("-tune"),
        QStringLiteral("zerolatency"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
        QStringLiteral("-b:v"), QString::number(bitRate), QStringLiteral("-g"), QString::number(qCeil(fps * 2)),
        QStringLiteral("-f"), QStringLiteral("h264")};
    ask(key, input, context, std::move(done));
}

void ClipCache::requestSound(int frequency, QObject *context, Done done)
{
    const QStringList input{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                            QStringLiteral("sine=frequency=%1:sample_rate=48000:duration=2").arg(frequency),
                            QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                            QStringLiteral("-b:a"), QStringLiteral("128k"), QStringLiteral("-f"), QStringLiteral("adts")};
    ask(QStringLiteral("tone-%1.aac").arg(frequency), input, context, std::move(done));
}

void ClipCache::ask(const QString &key, const QStringList &input, QObject *context, Done done)
{
    const auto made = m_clips.constFind(key);
    if (made != m_clips.constEnd()) {
        done(made.value(), {});
        return;
    }
    const bool started = m_waiting.contains(key);
    // The waiter is queued before encode runs, because encode can fail and deliver at once.
    // Whether a run is under way has to be read earlier, since this line creates the entry.
    m_waiting[key].append({context, std::move(done)});
    if (!started)
        encode(key, input);
}

void ClipCache::encode(const QString &key, const QStringList &input)
{
    if (!m_folder.isValid()) {
        deliver(key, {}, QStringLiteral("no temporary folder for the screen clip"));
        return;
    }
    const QString path = m_folder.filePath(key);
    auto *ffmpeg = new QProcess(this);
    ffmpeg->setProcessChannelMode(QProcess::MergedChannels);
    // A failed run may leave its file behind; -y lets the next try overwrite it.
    const QStringList arguments = QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                                              QStringLiteral("error"), QStringLiteral("-nostdin"), QStringLiteral("-y")}
                                  + input + QStringList{path};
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
                // Stored before delivery, so a callback that asks for the same key again is served
                // from memory.
                m_clips.insert(key, clip);
                deliver(key, clip, {});
            });
    // A process that never started emits no finished signal, so that case is answered here. A
    // crash emits both signals and is left to the handler above, or deliver would run twice.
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
    // Taking the list out first lets a callback request the same key without changing the list
    // being walked.
    const QList<Waiter> waiters = m_waiting.take(key);
    for (const Waiter &waiter : waiters) {
        if (waiter.context)
            waiter.done(clip, error);
    }
}
