// FLV with sound as the relay's muxer builds it from a capture server's packets, read back by
// ffmpeg: picture and sound decode without errors, the sound is the clip's (AAC, its rate and
// channels, its tone, no gaps), and a flash and a beep that share a presentation time on the
// phone come out together by ffmpeg's own timestamps.
#include "soundcheck.h"
#include "testenv.h"

#include "relay/flvmuxer.h"
#include "tools/capturesim/adtssplitter.h"
#include "tools/capturesim/h264splitter.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {

constexpr double kFps = 60;

QString clip(const QString &name) { return testenv::buildDir() + "/clips/" + name; }

const std::uint8_t *u8(const QByteArray &a) { return reinterpret_cast<const std::uint8_t *>(a.constData()); }
// The capture server's packets of a video and a sound clip, in the order of their times, as
// the phone sends them on one clock; the FLV the muxer makes of them.
QByteArray muxed(const QString &videoClip, const QString &soundClip, double seconds)
{
    const QVector<StreamPacket> frames = H264Splitter::packets(testenv::readFile(clip(videoClip)));
    const AacClip aac = AdtsSplitter::split(testenv::readFile(clip(soundClip)));
    FlvMuxer muxer;
    if (frames.isEmpty() || aac.frames.isEmpty() || !muxer.setAudio(u8(aac.config), aac.config.size()))
        return {};
    QByteArray flv;
    const auto add = [&flv](const FlvMuxer::Chunk &chunk) { flv.append(reinterpret_cast<const char *>(chunk.data), chunk.length); };
    add(muxer.fileHeader());
    add(muxer.metaData());
    add(muxer.sequenceHeader(u8(frames.first().payload), frames.first().payload.size()));
    add(muxer.audioConfig());
    int video = 1;
    int audio = 0;
    qint64 frame = 0;
    const qint64 end = qint64(seconds * 1e6);
    for (;;) {
        const qint64 videoPts = qint64(double(frame) * 1e6 / kFps);
        const qint64 audioPts = qint64(double(audio) * AacClip::kSamplesPerFrame * 1e6 / aac.sampleRate);
        const bool videoLeft = video < frames.size() && videoPts < end;
        const bool audioLeft = audio < aac.frames.size() && audioPts < end;
        if (!videoLeft && !audioLeft)
            break;
        if (videoLeft && (!audioLeft || videoPts <= audioPts)) {
            const StreamPacket &packet = frames.at(video++);
            if (packet.config) {
                add(muxer.sequenceHeader(u8(packet.payload), packet.payload.size()));
                continue;
            }
            add(muxer.videoTag(packet.keyFrame, u8(packet.payload), packet.payload.size(), std::uint64_t(videoPts)));
            ++frame;
        } else {
            const QByteArray &payload = aac.frames.at(audio++);
            add(muxer.audioFrame(u8(payload), payload.size(), std::uint64_t(audioPts)));
        }
    }
    add(muxer.endTag());
    return flv;
}

} // namespace

class TestFlvSound : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;

    QString write(const QString &name, const QByteArray &flv)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(flv);
        return path;
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void toneComesThrough()
    {
        const QByteArray flv = muxed("single.h264", "tone.aac", 2);
        QVERIFY(!flv.isEmpty());
        const QString path = write("tone.flv", flv);
        const QByteArray errors = soundcheck::decodeErrors(path);
        QVERIFY2(errors.isEmpty(), errors.constData());
        const QByteArray streams = soundcheck::streams(path);
        QVERIFY2(streams.contains("codec_name=h264|codec_type=video"), streams.constData());
        QVERIFY2(streams.contains("codec_name=aac|codec_type=audio|sample_rate=48000|channels=2"), streams.constData());
        const double gap = soundcheck::largestGap(path);
        QVERIFY2(gap >= 0 && gap <= 0.020, qPrintable(QString::number(gap)));
        const double frequency = soundcheck::toneFrequency(path);
        QVERIFY2(std::abs(frequency - 1000) <= 10, qPrintable(QString::number(frequency)));
    }

    // Every second of the sync clip a white frame and the start of a beep share one time on the
    // phone; in the FLV, by ffmpeg's timestamps, they stay within 20 ms of each other.
    void flashAndBeepTogether()
    {
        const QString path = write("sync.flv", muxed("sync.h264", "sync.aac", 6));
        const QVector<double> offsets = soundcheck::flashToBeep(path, m_dir.path());
        QVERIFY2(offsets.size() >= 4, qPrintable(QString::number(offsets.size())));
        for (const double offset : offsets)
            QVERIFY2(std::abs(offset) <= 0.020, qPrintable(QStringLiteral("beep %1 s after its flash").arg(offset)));
    }
};

QTEST_GUILESS_MAIN(TestFlvSound)
#include "tst_flvsound.moc"
