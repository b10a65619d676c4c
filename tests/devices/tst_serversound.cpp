// The sound the capture server is asked for by the setting and the phone's Android version,
// and what its own lines say when it turns the sound off.
#include "devices/serversound.h"

#include <QMetaEnum>
#include <QtTest>

namespace {
// Gives the enum key as text, so a failed comparison prints a name instead of a number. A value
// without a key makes valueToKey() return null, which becomes an empty string and matches no row
// here.
QString problemName(Problem::Kind problem)
{
    return QString::fromLatin1(QMetaEnum::fromType<Problem::Kind>().valueToKey(problem));
}
} // namespace

// Qt Test pairs the slots by name: byVersion_data() fills the table and byVersion() then runs once
// per row. Renaming one of a pair without the other breaks the link.
class TestServerSound : public QObject
{
    Q_OBJECT
private slots:
    void byVersion_data();
    void byVersion();
    void camera_data();
    void camera();
    void refusal_data();
    void refusal();
};

void TestServerSound::byVersion_data()
{
    QTest::addColumn<bool>("wanted");
    QTest::addColumn<int>("sdk");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("note");
    // The lists are compared entry by entry, so the order of the arguments counts as well as their
    // content.
    const QStringList output{"audio=true", "audio_codec=aac"};
    const QStringList playback{"audio=true", "audio_codec=aac", "audio_source=playback", "audio_dup=true"};
    // The rows sit in a plain struct, which keeps the table readable. The members must stay in
    // this order, because the initialisers below fill them by position.
    const struct {
        const char *name;
        bool wanted;
        int sdk;
        QStringList arguments;
        const char *note;
    } rows[] = {
        {"Android 16", true, 36, playback, "NO_PROBLEM"},
        {"Android 13", true, 33, playback, "NO_PROBLEM"},
        {"Android 12L", true, 32, output, "NO_PROBLEM"},
        {"Android 12", true, 31, output, "NO_PROBLEM"},
        {"Android 11", true, 30, output, "NO_PROBLEM"},
        {"Android 10", true, 29, {}, "SOUND_NEEDS_ANDROID_11"},
        {"Android 5", true, 21, {}, "SOUND_NEEDS_ANDROID_11"},
        // Not known yet: the server's default source, which it turns off where it cannot.
        {"version unknown", true, 0, output, "NO_PROBLEM"},
        {"off, Android 13", false, 33, {}, "NO_PROBLEM"},
        {"off, Android 11", false, 30, {}, "NO_PROBLEM"},
        {"off, Android 10", false, 29, {}, "NO_PROBLEM"},
        {"off, version unknown", false, 0, {}, "NO_PROBLEM"},
    };
    // The values must be streamed in the order and with the types of the addColumn() calls above.
    for (const auto &row : rows)
        QTest::newRow(row.name) << row.wanted << row.sdk << row.arguments << QString::fromLatin1(row.note);
}

void TestServerSound::byVersion()
{
    QFETCH(bool, wanted);
    QFETCH(int, sdk);
    QFETCH(QStringList, arguments);
    QFETCH(QString, note);
    // The two steps are checked as one chain: source() picks from the setting and the version, and
    // arguments() spells the choice out. With sound wanted, 32 must give two entries and 33 must
    // give four.
    QCOMPARE(serversound::arguments(serversound::source(wanted, sdk)), arguments);
    // The note takes the same two inputs. Version 29 has a note when sound is wanted and none when
    // it is off, so the version alone does not decide it.
    QCOMPARE(problemName(serversound::startNote(wanted, sdk)), note);
}

void TestServerSound::camera_data()
{
    QTest::addColumn<bool>("wanted");
    QTest::addColumn<int>("sdk");
    QTest::addColumn<QStringList>("arguments");
    // Unlike the playback list, this one has no audio_dup entry.
    const QStringList mic{"audio=true", "audio_codec=aac", "audio_source=mic"};
    // This version would get the playback source without the camera flag, so the row shows that
    // the flag takes precedence.
    QTest::newRow("Android 13: the microphone, not what apps play") << true << 33 << mic;
    QTest::newRow("Android 12") << true << 31 << mic;
    QTest::newRow("version unknown") << true << 0 << mic;
    QTest::newRow("below Android 11 none") << true << 29 << QStringList{};
    QTest::newRow("off") << false << 33 << QStringList{};
}

// A camera stream carries the microphone.
void TestServerSound::camera()
{
    QFETCH(bool, wanted);
    QFETCH(int, sdk);
    QFETCH(QStringList, arguments);
    // The third argument marks a camera stream. byVersion() leaves it out and expects no
    // microphone for the same versions.
    QCOMPARE(serversound::arguments(serversound::source(wanted, sdk, true)), arguments);
}

void TestServerSound::refusal_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("why");
    // The capture server's lines (3.0.2) when it gives up the sound and goes on with the picture.
    QTest::newRow("Android 11 locked")
        << "[server] ERROR: On Android 11, audio capture must be started in the foreground, make sure that the device "
           "is unlocked when starting scrcpy."
        << "SOUND_NEEDS_UNLOCK";
    QTest::newRow("below Android 11") << "[server] WARN: Audio disabled: it is not supported before Android 11"
                                      << "SOUND_NEEDS_ANDROID_11";
    // This line shares its "Audio disabled:" start with the row above but has another reason, so
    // that start alone cannot pick the answer.
    QTest::newRow("playback below Android 13")
        << "[server] WARN: Audio disabled: audio playback capture source not supported before Android 13"
        << "SOUND_UNAVAILABLE";
    QTest::newRow("the line before the Android 11 one") << "[server] ERROR: Failed to start audio capture"
                                                        << "SOUND_UNAVAILABLE";
    // The carriage return stays at the end of the line, so a match on the whole line would miss
    // it.
    QTest::newRow("playback capture failed, with its CR") << "[server] ERROR: Could not capture audio playback\r"
                                                          << "SOUND_UNAVAILABLE";
    // The message begins like the error two rows up. The level and the ending differ, and a retry
    // must not be reported as lost sound.
    QTest::newRow("a retry is a debug line") << "[server] DEBUG: Failed to start audio capture, retrying..."
                                             << "NO_PROBLEM";
    QTest::newRow("the device line") << "[server] INFO: Device: [Google] google Pixel 7 (Android 13)" << "NO_PROBLEM";
    QTest::newRow("a warning about the picture")
        << "[server] WARN: Display doesn't have FLAG_SUPPORTS_PROTECTED_BUFFERS flag, mirroring can be restricted"
        << "NO_PROBLEM";
    // The wording fits, but the "[server]" mark is absent, so the line must not count.
    QTest::newRow("not the server's") << "Audio disabled: it is not supported" << "NO_PROBLEM";
    QTest::newRow("empty") << "" << "NO_PROBLEM";
}

void TestServerSound::refusal()
{
    QFETCH(QString, line);
    QFETCH(QString, why);
    QCOMPARE(problemName(serversound::refusal(line)), why);
}

QTEST_MAIN(TestServerSound)
#include "tst_serversound.moc"
