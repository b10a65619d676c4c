#pragma once
// The phone's screen and cameras as H.264: short clips encoded by ffmpeg from a test pattern,
// one per picture, size, frame rate and bit rate, kept in memory once made; and its sound, a
// tone as AAC in ADTS (48000 Hz, stereo): 1000 Hz for what the phone plays, 440 Hz for its
// microphone. The capture server loops them.
//
// The screen is ffmpeg's plain test pattern; each camera shows the same pattern tinted in a
// colour of its own (back blue, front green, any other red), so a test that averages a
// decoded picture tells which source plays.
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

    enum class Picture { Screen, BackCamera, FrontCamera, OtherCamera };
    static constexpr int kPlayedTone = 1000; // Hz
    static constexpr int kMicrophoneTone = 440;

    explicit ClipCache(QObject *parent = nullptr);

    // Calls done, possibly before returning, unless context is gone by then.
    void request(Picture picture, const QSize &size, double fps, int bitRate, QObject *context, Done done);
    void requestSound(int frequency, QObject *context, Done done);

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
