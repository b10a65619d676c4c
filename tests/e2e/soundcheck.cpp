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
};

Run run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(120000);
    return {process.readAllStandardOutput(), process.readAllStandardError()};
}

// The decoded sound, mono, 16-bit, with its packets' times: an AAC packet decodes to 1024
// samples, so sample i is timed from packet i / 1024.
struct Sound {
    QVector<qint16> samples;
    QVector<double> packetTimes;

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
    return run("ffprobe", {"-v", "error", "-show_entries", "stream=codec_name,codec_type,sample_rate,channels", "-of",
                           "compact=p=0:nk=0", flv})
        .out;
}

QByteArray decodeErrors(const QString &flv)
{
    return run("ffprobe", {"-v", "error", "-show_entries", "frame=pts", "-of", "csv=p=0", flv}).err;
}

double largestGap(const QString &flv)
{
    const Run packets = run("ffprobe", {"-v", "error", "-select_streams", "a", "-show_entries",
                                        "packet=pts_time,duration_time", "-of", "csv=p=0", flv});
    double previousEnd = -1;
    double largest = -1;
    for (const QByteArray &line : packets.out.trimmed().split('\n')) {
        const QList<QByteArray> fields = line.split(',');
        if (fields.size() != 2)
            continue;
        const double pts = fields[0].toDouble();
        if (previousEnd >= 0)
            largest = std::max(largest, pts - previousEnd);
        else
            largest = 0;
        previousEnd = pts + fields[1].toDouble();
    }
    return largest;
}

double toneFrequency(const QString &flv)
{
    const Sound sound = decodeSound(flv);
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
    if (crossings < 2)
        return 0;
    return (crossings - 1) * 48000.0 / (lastCrossing - firstCrossing);
}

QVector<double> flashToBeep(const QString &flv, const QString &scratch)
{
    const QString stats = scratch + "/stats.txt";
    run("ffmpeg", {"-nostdin", "-v", "error", "-i", flv, "-map", "0:v", "-vf",
                   "signalstats,metadata=mode=print:key=lavfi.signalstats.YAVG:file=" + stats, "-f", "null", "-"});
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
    const Sound sound = decodeSound(flv);
    QVector<double> beeps;
    for (int i = 0; i < sound.samples.size(); ++i) {
        const double at = sound.timeOf(i);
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
        offsets << *beep - flash;
    }
    return offsets;
}

} // namespace soundcheck
