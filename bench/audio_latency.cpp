// Audio latency benchmark (run by hand): how long a sound takes from the phone handing it to
// its socket until it reaches the sound server's output, through Tavimo's forwarder and,
// side by side, through ffmpeg playing the same forwarded stream to the same server.
//
// Everything is real but the phone: a private PulseAudio with a null sink "tv", a private
// adb server, our sndcpy script, and a simulated phone whose sndcpy app plays tone bursts
// and notes when each burst's first sample left. The null sink's monitor is recorded with
// parec; each burst's arrival there is the time its chunk reached us minus the samples
// recorded after it. Prints the median, minimum and maximum of 10 bursts per path.
//
//   tavimo-bench-audio            (from the build folder: it needs build/sndcpy)
#include "adbfixture.h"
#include "audio/audiooutput.h"
#include "pulsefixture.h"
#include "testenv.h"
#include "toneanalysis.h"
#include "tools/phonesim/phone.h"
#include "tools/phonesim/phoneapps.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>

namespace {
constexpr int kRate = 48000;
constexpr int kToneMs = 150;
constexpr int kPeriodMs = 600;
constexpr int kSkip = 2;     // bursts that may straddle the switch to burst mode
constexpr int kMeasured = 10;

struct Figures
{
    QVector<double> ms;
    QString error;
};

// Monitor times (steady ns) of the burst onsets in what the recorder has delivered.
QVector<qint64> arrivals(const PulseFixture &pulse)
{
    const QVector<qint16> samples = toneanalysis::leftChannel(pulse.recorded());
    const QVector<PulseFixture::Chunk> chunks = pulse.chunks();
    QVector<qint64> times;
    int from = 0;
    while (true) {
        const int onset = toneanalysis::onset(samples, 4000, from);
        if (onset < 0)
            break;
        // A burst begins after silence; skip onsets inside a burst (a dropout's end).
        // (The last millisecond before the onset is the tone's first rise.)
        const int quietFrom = onset - kRate / 100 - kRate / 1000;
        if (quietFrom >= 0 && toneanalysis::longestQuiet(samples, quietFrom, kRate / 100, 1000) >= kRate / 100) {
            const qint64 byte = qint64(onset) * 4;
            for (const PulseFixture::Chunk &chunk : chunks) {
                if (chunk.endByte > byte) {
                    times.append(chunk.arrivedNs - (chunk.endByte - byte) / 4 * 1000000000LL / kRate);
                    break;
                }
            }
        }
        from = onset + kRate * kToneMs / 1000;
    }
    return times;
}

// Pairs each arrival with the latest burst that left before it.
Figures measure(AdbFixture &adb, Phone *phone, PulseFixture &pulse)
{
    Figures figures;
    const QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        QTest::qWait(100);
        QVector<qint64> sent;
        adb.onPhoneThread([&] {
            if (SndcpyApp *app = PhoneApps::of(phone)->audioApp())
                sent = app->burstOnsets();
        });
        const QVector<qint64> got = arrivals(pulse);
        QVector<double> ms;
        for (const qint64 arrival : got) {
            qint64 best = -1;
            for (const qint64 s : sent) {
                if (s < arrival)
                    best = s;
            }
            if (best >= 0 && arrival - best < qint64(kPeriodMs) * 1000000)
                ms.append((arrival - best) / 1e6);
        }
        if (ms.size() >= kSkip + kMeasured) {
            figures.ms = ms.mid(kSkip, kMeasured);
            return figures;
        }
    }
    figures.error = QStringLiteral("not enough bursts arrived");
    return figures;
}

QString row(const QString &path, const Figures &f)
{
    if (!f.error.isEmpty())
        return QStringLiteral("| %1 | %2 | | |").arg(path, f.error);
    QVector<double> sorted = f.ms;
    std::sort(sorted.begin(), sorted.end());
    const double median = (sorted.at(kMeasured / 2 - 1) + sorted.at(kMeasured / 2)) / 2;
    return QStringLiteral("| %1 | %2 | %3 | %4 |")
        .arg(path)
        .arg(median, 0, 'f', 1)
        .arg(sorted.first(), 0, 'f', 1)
        .arg(sorted.last(), 0, 'f', 1);
}
} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCoreApplication app(argc, argv);
    const QString buildDir = qEnvironmentVariableIsSet("TAVIMO_BUILD_DIR") ? testenv::buildDir() : QDir::currentPath();

    PulseFixture pulse;
    AdbFixture adb;
    if (!pulse.start() || !adb.startServer())
        return 1;
    Phone *phone = adb.addListedPhone();
    QTemporaryDir scripts;
    if (!phone || !QFile::copy(buildDir + QStringLiteral("/sndcpy"), scripts.filePath(QStringLiteral("sndcpy")))) {
        std::fprintf(stderr, "no phone, or no %s/sndcpy\n", qPrintable(buildDir));
        return 1;
    }
    QFile apk(scripts.filePath(QStringLiteral("sndcpy.apk")));
    if (!apk.open(QIODevice::WriteOnly) || apk.write("sndcpy app stand-in") < 0)
        return 1;
    apk.close();
    const QString serial = phone->emulatorSerial();
    const quint16 port = testenv::freeTcpPort();

    // Tavimo's forwarder.
    AudioOutput audio(nullptr, scripts.path());
    audio.start(serial, port);
    if (!QTest::qWaitFor([&] { return audio.isRunning(); }, 30000)) {
        std::fprintf(stderr, "the forwarder did not start\n");
        return 1;
    }
    pulse.startRecording();
    adb.onPhoneThread([&] { PhoneApps::of(phone)->audioApp()->setBursts(kToneMs, kPeriodMs); });
    const Figures tavimo = measure(adb, phone, pulse);
    pulse.stopRecording();
    audio.stop();

    // ffmpeg on the same forwarded port, into the same sink.
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                                            QStringLiteral("-f"), QStringLiteral("s16le"), QStringLiteral("-ar"), QStringLiteral("48000"),
                                            QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-i"),
                                            QStringLiteral("tcp://127.0.0.1:%1").arg(port), QStringLiteral("-f"), QStringLiteral("pulse"),
                                            QStringLiteral("-device"), QStringLiteral("tv"), QStringLiteral("tavimo-bench")});
    pulse.startRecording();
    const Figures peer = ffmpeg.waitForStarted(5000) ? measure(adb, phone, pulse) : Figures{{}, QStringLiteral("ffmpeg did not start")};
    pulse.stopRecording();
    ffmpeg.kill();
    ffmpeg.waitForFinished(5000);

    std::printf("added audio latency, phone socket to sound server output, %d bursts each (ms)\n\n", kMeasured);
    std::printf("| path | median | min | max |\n|---|---:|---:|---:|\n");
    std::printf("%s\n%s\n", qPrintable(row(QStringLiteral("Tavimo AudioOutput (sink buffer 150 ms)"), tavimo)),
                qPrintable(row(QStringLiteral("ffmpeg -f s16le -i tcp://... -f pulse"), peer)));
    return tavimo.error.isEmpty() && peer.error.isEmpty() ? 0 : 1;
}
