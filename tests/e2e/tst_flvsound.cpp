// FLV with sound as the relay's muxer builds it from a capture server's packets, read back by
// ffmpeg: picture and sound decode without errors, the sound is the clip's (AAC, its rate and
// channels, its tone, no gaps), and a flash and a beep that share a presentation time on the
// phone come out together by ffmpeg's own timestamps.
#include "testenv.h"

#include "relay/flvmuxer.h"
#include "tools/capturesim/adtssplitter.h"
#include "tools/capturesim/h264splitter.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstring>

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

struct Run {
    QByteArray out;
    QByteArray err;
    int code = -1;
};

Run run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(120000);
    return {process.readAllStandardOutput(), process.readAllStandardError(), process.exitCode()};
}

// The decoded sound, mono, 16-bit, with the time of its first sample.
struct Sound {
    QVector<qint16> samples;
    double start = 0;
};

Sound decodeSound(const QString &flv)
{
    Sound sound;
    const Run pcm = run("ffmpeg", {"-nostdin", "-v", "error", "-i", flv, "-map", "0:a", "-ac", "1", "-f", "s16le", "-"});
    sound.samples.resize(pcm.out.size() / 2);
    std::memcpy(sound.samples.data(), pcm.out.constData(), std::size_t(sound.samples.size()) * 2);
    const Run first = run("ffprobe", {"-v", "error", "-select_streams", "a", "-show_entries", "packet=pts_time",
                                      "-read_intervals", "%+#1", "-of", "csv=p=0", flv});
    sound.start = first.out.trimmed().toDouble();
    return sound;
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

        const Run decode = run("ffmpeg", {"-nostdin", "-v", "error", "-i", path, "-f", "null", "-"});
        QCOMPARE(decode.code, 0);
        QVERIFY2(decode.err.isEmpty(), decode.err.constData());

        const Run streams = run("ffprobe", {"-v", "error", "-show_entries", "stream=codec_type,codec_name,sample_rate,channels",
                                            "-of", "compact=p=0:nk=0", path});
        QVERIFY2(streams.out.contains("codec_name=h264|codec_type=video"), streams.out.constData());
        QVERIFY2(streams.out.contains("codec_name=aac|codec_type=audio|sample_rate=48000|channels=2"),
                 streams.out.constData());

        // No gap in the sound over 20 ms, by ffmpeg's own packet times.
        const Run packets = run("ffprobe", {"-v", "error", "-select_streams", "a", "-show_entries",
                                            "packet=pts_time,duration_time", "-of", "csv=p=0", path});
        double previousEnd = -1;
        int count = 0;
        for (const QByteArray &line : packets.out.trimmed().split('\n')) {
            const QList<QByteArray> fields = line.split(',');
            QCOMPARE(fields.size(), 2);
            const double pts = fields[0].toDouble();
            if (previousEnd >= 0)
                QVERIFY2(pts - previousEnd <= 0.020, qPrintable(QStringLiteral("gap before %1 s").arg(pts)));
            previousEnd = pts + fields[1].toDouble();
            ++count;
        }
        QVERIFY(count >= 90); // 2 s of 21.3 ms frames

        // The tone's frequency, from the rising zero crossings past the encoder's priming.
        const Sound sound = decodeSound(path);
        QVERIFY(sound.samples.size() > 48000);
        int crossings = 0;
        int firstCrossing = -1;
        int lastCrossing = -1;
        for (int i = 4096; i < sound.samples.size() - 4096; ++i) {
            if (sound.samples[i - 1] < 0 && sound.samples[i] >= 0) {
                if (firstCrossing < 0)
                    firstCrossing = i;
                lastCrossing = i;
                ++crossings;
            }
        }
        QVERIFY(crossings > 100);
        const double frequency = (crossings - 1) * 48000.0 / (lastCrossing - firstCrossing);
        QVERIFY2(std::abs(frequency - 1000) <= 10, qPrintable(QString::number(frequency)));
    }

    // Every second of the sync clip a white frame and the start of a beep share one time on the
    // phone; in the FLV, by ffmpeg's timestamps, they stay within 20 ms of each other.
    void flashAndBeepTogether()
    {
        const QString path = write("sync.flv", muxed("sync.h264", "sync.aac", 6));
        const QString stats = m_dir.filePath("stats.txt");
        const Run video = run("ffmpeg", {"-nostdin", "-v", "error", "-i", path, "-map", "0:v", "-vf",
                                         "signalstats,metadata=mode=print:key=lavfi.signalstats.YAVG:file=" + stats,
                                         "-f", "null", "-"});
        QVERIFY2(video.err.isEmpty(), video.err.constData());
        QVector<double> flashes;
        double time = 0;
        static const QRegularExpression ptsTime(QStringLiteral("pts_time:([0-9.]+)"));
        for (const QByteArray &line : testenv::readFile(stats).split('\n')) {
            const QRegularExpressionMatch match = ptsTime.match(QString::fromLatin1(line));
            if (match.hasMatch())
                time = match.captured(1).toDouble();
            if (line.startsWith("lavfi.signalstats.YAVG=") && line.mid(23).toDouble() > 128)
                flashes << time;
        }
        QVERIFY2(flashes.size() >= 5, qPrintable(QString::number(flashes.size())));

        const Sound sound = decodeSound(path);
        QVector<double> beeps;
        for (int i = 0; i < sound.samples.size(); ++i) {
            const double at = sound.start + double(i) / 48000;
            if (std::abs(sound.samples[i]) > 3000 && (beeps.isEmpty() || at - beeps.last() > 0.5))
                beeps << at;
        }
        // From the second flash on: the first beep is cut by the start of the clip.
        int pairs = 0;
        for (const double flash : flashes) {
            if (flash < 0.5)
                continue;
            const auto beep = std::min_element(beeps.begin(), beeps.end(), [flash](double a, double b) {
                return std::abs(a - flash) < std::abs(b - flash);
            });
            QVERIFY(beep != beeps.end());
            QVERIFY2(std::abs(*beep - flash) <= 0.020,
                     qPrintable(QStringLiteral("flash at %1 s, beep at %2 s").arg(flash).arg(*beep)));
            ++pairs;
        }
        QVERIFY(pairs >= 4);
    }
};

QTEST_GUILESS_MAIN(TestFlvSound)
#include "tst_flvsound.moc"
