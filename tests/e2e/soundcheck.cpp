/*
 * Runs ffmpeg and ffprobe as child processes on an FLV and turns their text or raw samples into
 * values a test can compare. Every call goes through one blocking runner, which keeps output,
 * error lines and the tool's own failure apart. The fault check combines decoding errors, stream
 * descriptions and packet times, and stops at the first problem. Tone and flash measurements work
 * on the decoded mono samples instead, and both count on 48000 samples a second.
 */
#include "soundcheck.h"

#include "testenv.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace soundcheck {

namespace {

struct Run {
    QByteArray out;
    QByteArray err;
    // What went wrong with the tool itself; empty when it ran and exited with 0.
    QByteArray failure;
};

// Blocks until the tool ends, for at most 10 s to start and 120 s to finish. After a timeout or
// crash, whatever was printed so far is still returned beside the failure.
Run run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    Run result;
    if (!process.waitForStarted(10000)) {
        result.failure = program.toUtf8() + " did not start: " + process.errorString().toUtf8();
        return result;
    }
    if (!process.waitForFinished(120000)) {
        process.kill();
        // Waits for the killed process to be gone before its output is collected and the QProcess
        // is destroyed.
        process.waitForFinished(5000);
        result.failure = program.toUtf8() + " did not finish in 120 s";
    } else if (process.exitStatus() != QProcess::NormalExit) {
        result.failure = program.toUtf8() + " crashed";
    } else if (process.exitCode() != 0) {
        result.failure = program.toUtf8() + " exited with " + QByteArray::number(process.exitCode());
    }
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

// The decoded sound, mono, 16-bit, with its packets' times: an AAC packet decodes to 1024
// samples, so sample i is timed from packet i / 1024.
struct Sound {
    QVector<qint16> samples;
    QVector<double> packetTimes;

    // Sample 2500 lies in packet 2, 452 samples in, so it comes 9.4 ms after that packet's time.
    // Samples past the last packet keep counting from it: with 3 packets, sample 4000 is 1952
    // samples after packet 2's start. Without packets the time is 0.
    double timeOf(int sample) const
    {
        const int packet = std::min(sample / 1024, int(packetTimes.size()) - 1);
        return packet < 0 ? 0 : packetTimes[packet] + double(sample - packet * 1024) / 48000;
    }
};

Sound decodeSound(const QString &flv)
{
    Sound sound;
    const Run pcm = run("ffmpeg", {"-nostdin", "-v", "error", "-i", flv, "-map", "0:a", "-ac", "1", "-f", "s16le", "-"});
    // Two bytes make a sample, and an odd last byte is dropped: 5 bytes give 2 samples. The copy
    // takes the little-endian output as it is, so it relies on a little-endian host.
    sound.samples.resize(pcm.out.size() / 2);
    std::memcpy(sound.samples.data(), pcm.out.constData(), std::size_t(sound.samples.size()) * 2);
    const Run packets = run("ffprobe", {"-v", "error", "-select_streams", "a", "-show_entries", "packet=pts_time",
                                        "-of", "csv=p=0", flv});
    for (const QByteArray &line : packets.out.trimmed().split('\n'))
        sound.packetTimes << line.toDouble();
    return sound;
}

} // namespace

QByteArray streams(const QString &flv)
{
    const Run probe = run("ffprobe", {"-v", "error", "-show_entries", "stream=codec_name,codec_type,sample_rate,channels",
                                      "-of", "compact=p=0:nk=0", flv});
    // The failure text stands in for the streams, so the codec checks in soundFault do not match
    // and their message shows it.
    return probe.failure.isEmpty() ? probe.out : probe.failure;
}

QByteArray decodeErrors(const QString &flv)
{
    // Asking for frames rather than packets is what makes ffprobe decode. The printed times are
    // ignored; only the error output counts.
    const Run decode = run("ffprobe", {"-v", "error", "-show_entries", "frame=pts", "-of", "csv=p=0", flv});
    return decode.failure.isEmpty() ? decode.err : decode.failure + "\n" + decode.err;
}

SoundTiming soundTiming(const QVector<QPair<double, double>> &packets)
{
    SoundTiming timing;
    for (int i = 0; i < packets.size(); ++i) {
        if (i == 0) {
            // Marks that there are packets. From here on the gap cannot drop below 0, so overlaps
            // do not show. Packets (0, 0.021), (0.021, 0.021) and (0.050, 0.021) give a gap of
            // 0.008 and a smallest step of 0.021.
            timing.largestGap = 0;
            continue;
        }
        const double previousEnd = packets[i - 1].first + packets[i - 1].second;
        timing.largestGap = std::max(timing.largestGap, packets[i].first - previousEnd);
        timing.smallestStep = std::min(timing.smallestStep, packets[i].first - packets[i - 1].first);
    }
    return timing;
}

SoundTiming soundTiming(const QString &flv)
{
    const Run probe = run("ffprobe", {"-v", "error", "-select_streams", "a", "-show_entries",
                                      "packet=pts_time,duration_time", "-of", "csv=p=0", flv});
    QVector<QPair<double, double>> packets;
    for (const QByteArray &line : probe.out.trimmed().split('\n')) {
        const QList<QByteArray> fields = line.split(',');
        // Also skips the single empty line that splitting empty output yields.
        if (fields.size() == 2)
            packets.append({fields[0].toDouble(), fields[1].toDouble()});
    }
    // A failed probe counts as no packets, leaving the gap at -1, which soundFault reports.
    return soundTiming(probe.failure.isEmpty() ? packets : QVector<QPair<double, double>>());
}

QString soundFault(const QString &flv)
{
    const QByteArray errors = decodeErrors(flv);
    if (!errors.isEmpty())
        return QString::fromUtf8(errors);
    const QByteArray found = streams(flv);
    // The fields must stand side by side in just this order, the order in which ffprobe prints
    // them.
    if (!found.contains("codec_name=h264|codec_type=video")
        || !found.contains("codec_name=aac|codec_type=audio|sample_rate=48000|channels=2"))
        return QStringLiteral("streams: ") + QString::fromUtf8(found);
    const SoundTiming timing = soundTiming(flv);
    if (timing.largestGap < 0 || timing.largestGap > 0.020)
        return QStringLiteral("largest gap in the sound: %1 s").arg(timing.largestGap);
    if (timing.smallestStep <= 0)
        return QStringLiteral("sound times repeat or go back: step %1 s").arg(timing.smallestStep);
    return QString();
}

double toneFrequency(const QString &flv)
{
    const Sound sound = decodeSound(flv);
    int crossings = 0;
    int firstCrossing = -1;
    int lastCrossing = -1;
    // Leaves out 4096 samples, about 85 ms, at either end. A sound of 8192 samples or fewer
    // therefore gives 0.
    for (int i = 4096; i < sound.samples.size() - 4096; ++i) {
        if (sound.samples[i - 1] < 0 && sound.samples[i] >= 0) {
            if (firstCrossing < 0)
                firstCrossing = i;
            lastCrossing = i;
            ++crossings;
        }
    }
    if (crossings < 2)
        return 0;
    // n crossings span n - 1 periods: 5 crossings over 192 samples give 4 * 48000 / 192 = 1000 Hz.
    return (crossings - 1) * 48000.0 / (lastCrossing - firstCrossing);
}

QVector<double> flashToBeep(const QString &flv, const QString &scratch)
{
    const QString stats = scratch + "/stats.txt";
    // The path becomes part of the filter text, so the scratch folder's name must be free of
    // characters with a meaning there, such as ':' or ','.
    run("ffmpeg", {"-nostdin", "-v", "error", "-i", flv, "-map", "0:v", "-vf",
                   "signalstats,metadata=mode=print:key=lavfi.signalstats.YAVG:file=" + stats, "-f", "null", "-"});
    QVector<double> flashes;
    double time = 0;
    static const QRegularExpression ptsTime(QStringLiteral("pts_time:([0-9.]+)"));
    for (const QByteArray &line : testenv::readFile(stats).split('\n')) {
        const QRegularExpressionMatch match = ptsTime.match(QString::fromLatin1(line));
        // The time is printed on a line before the frame's brightness, so it is kept until that
        // line comes.
        if (match.hasMatch())
            time = match.captured(1).toDouble();
        // 23 is the length of the key with its '='. A frame is white when its mean luma is above
        // 128.
        if (line.startsWith("lavfi.signalstats.YAVG=") && line.mid(23).toDouble() > 128)
            flashes << time;
    }
    const Sound sound = decodeSound(flv);
    QVector<double> beeps;
    for (int i = 0; i < sound.samples.size(); ++i) {
        const double at = sound.timeOf(i);
        // A loud sample starts a new beep only if it comes more than 0.5 s after the last recorded
        // start. The rest of a short beep is thus skipped, while one lasting longer than that
        // would be counted again.
        if (std::abs(sound.samples[i]) > 3000 && (beeps.isEmpty() || at - beeps.last() > 0.5))
            beeps << at;
    }
    QVector<double> offsets;
    for (const double flash : flashes) {
        // The first beep of the clip is cut by its start.
        if (flash < 0.5 || beeps.isEmpty())
            continue;
        const auto beep = std::min_element(beeps.begin(), beeps.end(), [flash](double a, double b) {
            return std::abs(a - flash) < std::abs(b - flash);
        });
        // Positive when the beep comes after the flash: 2.03 against 2.00 gives 0.03. A flash
        // lasting several frames adds one offset for each.
        offsets << *beep - flash;
    }
    return offsets;
}

} // namespace soundcheck
