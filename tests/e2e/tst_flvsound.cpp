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

// Sound packets as (time, duration) in seconds.
using Packets = QVector<QPair<double, double>>;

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
        const QString fault = soundcheck::soundFault(path);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        const double frequency = soundcheck::toneFrequency(path);
        QVERIFY2(std::abs(frequency - 1000) <= 10, qPrintable(QString::number(frequency)));
    }

    // The sound check itself, on packet times (time, duration) as ffprobe gives them.
    void soundTiming_data()
    {
        QTest::addColumn<Packets>("packets");
        QTest::addColumn<double>("gap");
        QTest::addColumn<bool>("stepsForward");

        const double d = 1024.0 / 48000;
        QTest::newRow("none") << Packets{} << -1.0 << true;
        QTest::newRow("one") << Packets{{0, d}} << 0.0 << true;
        QTest::newRow("back to back") << Packets{{0, d}, {d, d}, {2 * d, d}} << 0.0 << true;
        QTest::newRow("a gap") << Packets{{0, d}, {d + 0.05, d}} << 0.05 << true;
        // Times at half pace, as at the start of a stream that catches up.
        QTest::newRow("overlapping, stepping forward")
            << Packets{{0, d}, {d / 2, d}, {d, d}} << 0.0 << true;
        QTest::newRow("a time repeated") << Packets{{0, d}, {d, d}, {d, d}} << 0.0 << false;
        QTest::newRow("every time the same") << Packets{{0, d}, {0, d}, {0, d}} << 0.0 << false;
        QTest::newRow("a time going back, then a gap")
            << Packets{{0, d}, {1, d}, {0.5, d}, {2, d}} << 2 - 0.5 - d << false;
    }
    void soundTiming()
    {
        QFETCH(Packets, packets);
        QFETCH(double, gap);
        QFETCH(bool, stepsForward);
        const soundcheck::SoundTiming timing = soundcheck::soundTiming(packets);
        QVERIFY2(std::abs(timing.largestGap - gap) < 1e-9, qPrintable(QString::number(timing.largestGap)));
        QCOMPARE(timing.smallestStep > 0, stepsForward);
    }

    // A decoder that cannot start, or fails, is an error, not a file without errors.
    void decoderThatCannotRun()
    {
        const QString path = write("tone-unfound.flv", muxed("single.h264", "tone.aac", 1));
        const QByteArray searchPath = qgetenv("PATH");
        qputenv("PATH", m_dir.path().toUtf8());
        const QByteArray errors = soundcheck::decodeErrors(path);
        const QString fault = soundcheck::soundFault(path);
        qputenv("PATH", searchPath);
        QVERIFY2(errors.contains("did not start"), errors.constData());
        QVERIFY(!fault.isEmpty());
        QVERIFY(!soundcheck::decodeErrors(m_dir.filePath("missing.flv")).isEmpty());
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
