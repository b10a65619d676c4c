#pragma once
// The phone's screen as H.264: short clips encoded by ffmpeg from a test pattern, one per
// size, frame rate and bit rate, kept in memory once made; and its sound, a 1000 Hz tone as
// AAC in ADTS (48000 Hz, stereo). The capture server loops them.
// Lives on the phone's thread; owns the ffmpeg processes and their temporary folder.
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QTemporaryDir>
#include <functional>

class ClipCache : public QObject
{
    Q_OBJECT
public:
    // Gets the clip (or an empty one and an error text).
    using Done = std::function<void(const QByteArray &clip, const QString &error)>;

    explicit ClipCache(QObject *parent = nullptr);

    // Calls done, possibly before returning, unless context is gone by then.
    void request(const QSize &size, double fps, int bitRate, QObject *context, Done done);
    void requestSound(QObject *context, Done done);

private:
    struct Waiter
    {
        QPointer<QObject> context;
        Done done;
    };
    void ask(const QString &key, const QStringList &input, QObject *context, Done done);
    void encode(const QString &key, const QStringList &input);
    void deliver(const QString &key, const QByteArray &clip, const QString &error);

    QTemporaryDir m_folder;
    QHash<QString, QByteArray> m_clips;
    QHash<QString, QList<Waiter>> m_waiting;
};
