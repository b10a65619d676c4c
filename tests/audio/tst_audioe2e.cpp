// The forwarder end to end: our sndcpy script against a simulated phone behind the real adb,
// the phone's tone played through a real PulseAudio server into a null sink, and the sink's
// monitor recorded with parec and checked for pitch, level and dropouts.
#include "adbfixture.h"
#include "audio/audiooutput.h"
#include "pulsefixture.h"
#include "testenv.h"
#include "toneanalysis.h"
#include "tools/phonesim/phone.h"
#include "tools/phonesim/sndcpyapp.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

namespace {
constexpr int kRate = 48000;
constexpr int kOnsetLevel = 4000;  // the tone's peak is about 8190
constexpr int kQuietLevel = 1000;  // below this only for a sample or two at each crossing
const double kToneDb = 20 * std::log10(SndcpyApp::ToneLevel / std::sqrt(2.0));

// A folder holding our script and, unless appFile is null, an app file with that content.
bool makeScriptDir(const QTemporaryDir &dir, const QByteArray &appFile)
{
    const QString script = dir.filePath(AudioOutput::scriptName());
    if (!QFile::copy(testenv::buildDir() + QLatin1Char('/') + AudioOutput::scriptName(), script))
        return false;
    if (appFile.isNull())
        return true;
    QFile app(dir.filePath(QStringLiteral("sndcpy.apk")));
    return app.open(QIODevice::WriteOnly) && app.write(appFile) == appFile.size();
}
} // namespace

class AudioE2eTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void toneArrivesWhole();
    void secondStartReplacesFirst();
    void stopSilencesAndIdleStopDoesNothing();
    void appFileProblemsReported_data();
    void appFileProblemsReported();

private:
    // Records until `seconds` of sound after the onset are in; the samples and the onset.
    bool recordTone(double seconds, QVector<qint16> *samples, int *onset);

    PulseFixture m_pulse;
    AdbFixture m_adb;
    QTemporaryDir m_dir;
    QString m_serial;
    std::unique_ptr<AudioOutput> m_audio;
};

void AudioE2eTest::initTestCase()
{
    QVERIFY(m_pulse.start());
    QVERIFY(m_adb.startServer());
    Phone *phone = m_adb.addListedPhone();
    QVERIFY(phone);
    m_serial = phone->emulatorSerial();
    QVERIFY(makeScriptDir(m_dir, QByteArrayLiteral("sndcpy app stand-in")));
    m_audio = std::make_unique<AudioOutput>(nullptr, m_dir.path());
}

void AudioE2eTest::cleanupTestCase()
{
    m_audio.reset();
}

bool AudioE2eTest::recordTone(double seconds, QVector<qint16> *samples, int *onset)
{
    const int needed = static_cast<int>(seconds * kRate);
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        QTest::qWait(50);
        *samples = toneanalysis::leftChannel(m_pulse.recorded());
        *onset = toneanalysis::onset(*samples, kOnsetLevel);
        if (*onset >= 0 && samples->size() - *onset >= needed)
            return true;
    }
    return false;
}

void AudioE2eTest::toneArrivesWhole()
{
    QSignalSpy failed(m_audio.get(), &AudioOutput::audioFailed);
    QVERIFY(m_pulse.startRecording());
    QVERIFY(m_audio->start(m_serial, testenv::freeTcpPort()));
    QVector<qint16> samples;
    int onset = -1;
    QVERIFY2(recordTone(2.2, &samples, &onset), qPrintable(QStringLiteral("failures: %1").arg(failed.size())));
    m_pulse.stopRecording();
    QVERIFY(m_audio->isRunning());
    QCOMPARE(failed.size(), 0);

    // Two seconds, from just after the onset (the sink may fade in).
    const int from = onset + kRate / 10, count = 2 * kRate;
    const double hz = toneanalysis::frequency(samples, from, count, kRate);
    QVERIFY2(std::abs(hz - SndcpyApp::ToneHz) <= SndcpyApp::ToneHz / 100, qPrintable(QString::number(hz)));
    const double db = toneanalysis::levelDb(samples, from, count);
    QVERIFY2(std::abs(db - kToneDb) <= 3, qPrintable(QStringLiteral("%1 dB, expected %2").arg(db).arg(kToneDb)));
    const int gap = toneanalysis::longestQuiet(samples, from, count, kQuietLevel);
    QVERIFY2(gap <= kRate / 50, qPrintable(QStringLiteral("gap of %1 samples").arg(gap)));
}

void AudioE2eTest::secondStartReplacesFirst()
{
    QVERIFY(m_audio->isRunning());
    QSignalSpy running(m_audio.get(), &AudioOutput::runningChanged);
    QVERIFY(m_pulse.startRecording());
    QVERIFY(m_audio->start(m_serial, testenv::freeTcpPort()));
    // The first playback has ended (its thread joined) before the script runs again.
    QCOMPARE(running.size(), 1);
    QCOMPARE(running.first().first().toBool(), false);
    QTRY_VERIFY_WITH_TIMEOUT(m_audio->isRunning(), 30000);
    QVector<qint16> samples;
    int onset = -1;
    QVERIFY(recordTone(0.5, &samples, &onset));
    m_pulse.stopRecording();
    QVERIFY(toneanalysis::longestQuiet(samples, onset + kRate / 10, kRate * 2 / 5, kQuietLevel) <= kRate / 50);
}

void AudioE2eTest::stopSilencesAndIdleStopDoesNothing()
{
    QVERIFY(m_audio->isRunning());
    m_audio->stop();
    QVERIFY(!m_audio->isRunning());
    QVERIFY(m_pulse.startRecording());
    QTRY_VERIFY_WITH_TIMEOUT(m_pulse.recorded().size() >= kRate * 4 / 2, 10000); // half a second
    m_pulse.stopRecording();
    const QVector<qint16> samples = toneanalysis::leftChannel(m_pulse.recorded());
    QCOMPARE(toneanalysis::onset(samples, kQuietLevel), -1);

    QSignalSpy running(m_audio.get(), &AudioOutput::runningChanged);
    QSignalSpy failed(m_audio.get(), &AudioOutput::audioFailed);
    m_audio->stop();
    QCOMPARE(running.size(), 0);
    QCOMPARE(failed.size(), 0);
}

void AudioE2eTest::appFileProblemsReported_data()
{
    QTest::addColumn<QByteArray>("appFile");     // beside the script; null for none
    QTest::addColumn<QByteArray>("fetchedApp");  // in the data folder; null for none
    QTest::addColumn<int>("reason");
    QTest::addColumn<QString>("message");        // "<data>" stands for the data folder
    QTest::newRow("no app file") << QByteArray() << QByteArray() << int(AudioOutput::AUDIO_APP_MISSING)
                                 << QStringLiteral("sndcpy.apk not found");
    QTest::newRow("install fails") << QByteArray("") << QByteArray() << int(AudioOutput::AUDIO_SCRIPT_FAILED)
                                   << QStringLiteral("failed");
    // The data folder's file goes first: its (empty) file is the one the phone refuses.
    QTest::newRow("fetched app first") << QByteArray("sndcpy app stand-in") << QByteArray("")
                                       << int(AudioOutput::AUDIO_SCRIPT_FAILED)
                                       << QStringLiteral("installing <data>/sndcpy.apk on");
    QTest::newRow("fetched app only") << QByteArray() << QByteArray("")
                                      << int(AudioOutput::AUDIO_SCRIPT_FAILED)
                                      << QStringLiteral("installing <data>/sndcpy.apk on");
}

void AudioE2eTest::appFileProblemsReported()
{
    QFETCH(QByteArray, appFile);
    QFETCH(QByteArray, fetchedApp);
    QFETCH(int, reason);
    QFETCH(QString, message);
    // A phone that has never had the app.
    PhoneConfig config;
    config.serial = QStringLiteral("TAVSIMNOAPP");
    Phone *phone = m_adb.addListedPhone(config);
    QVERIFY(phone);
    QTemporaryDir dir;
    QVERIFY(makeScriptDir(dir, appFile));
    QTemporaryDir data;
    if (!fetchedApp.isNull()) {
        QFile app(data.filePath(QString::fromLatin1(AudioOutput::AppFileName)));
        QVERIFY(app.open(QIODevice::WriteOnly) && app.write(fetchedApp) == fetchedApp.size());
    }
    message.replace(QStringLiteral("<data>"), data.path());
    AudioOutput audio(nullptr, dir.path(), data.path());
    QSignalSpy failed(&audio, &AudioOutput::audioFailed);
    QVERIFY(audio.start(phone->emulatorSerial(), testenv::freeTcpPort()));
    QVERIFY(failed.wait(30000));
    QCOMPARE(failed.first().at(0).toString(), phone->emulatorSerial());
    QCOMPARE(failed.first().at(1).toInt(), reason);
    QVERIFY2(failed.first().at(2).toString().contains(message), qPrintable(failed.first().at(2).toString()));
    QVERIFY(!audio.isRunning());
}

QTEST_GUILESS_MAIN(AudioE2eTest)
#include "tst_audioe2e.moc"
