/*
 * Translates the sound setting and SDK level into server options, and the server's own lines back
 * into a problem for the row. The result of source is meant for arguments, while startNote repeats
 * its too-old test so that the missing sound can be explained.
 */
#include "devices/serversound.h"

#include <QRegularExpression>

namespace serversound {

Source source(bool wanted, int sdk, bool camera)
{
    if (!wanted || (sdk > 0 && sdk < kAndroid11))
        return Source::None;
    if (camera)
        return Source::Microphone;
    // Level 0 passes the test above and lands on Output, as do 30 to 32; 33 gives Playback.
    return sdk >= kAndroid13 ? Source::Playback : Source::Output;
}

QStringList arguments(Source source)
{
    switch (source) {
    case Source::None:
        break;
    case Source::Output:
        return {QStringLiteral("audio=true"), QStringLiteral("audio_codec=aac")};
    case Source::Playback:
        return {QStringLiteral("audio=true"), QStringLiteral("audio_codec=aac"), QStringLiteral("audio_source=playback"),
                QStringLiteral("audio_dup=true")};
    case Source::Microphone:
        return {QStringLiteral("audio=true"), QStringLiteral("audio_codec=aac"), QStringLiteral("audio_source=mic")};
    }
    return {};
}

Problem::Kind startNote(bool wanted, int sdk)
{
    return wanted && sdk > 0 && sdk < kAndroid11 ? Problem::SOUND_NEEDS_ANDROID_11 : Problem::NO_PROBLEM;
}

Problem::Kind refusal(const QString &line)
{
    // The server's lines when it gives up the sound and goes on with the picture.
    if (line.contains(QLatin1String("On Android 11, audio capture must be started in the foreground")))
        return Problem::SOUND_NEEDS_UNLOCK;
    if (line.contains(QLatin1String("Audio disabled: it is not supported before Android 11")))
        return Problem::SOUND_NEEDS_ANDROID_11;
    // Tried after the two known sentences, which would otherwise get this vaguer answer. "[server]
    // ERROR: no audio" matches; the same text at INFO level does not.
    static const QRegularExpression aboutSound(QStringLiteral("^\\[server\\] (WARN|ERROR): .*audio"),
                                               QRegularExpression::CaseInsensitiveOption);
    return aboutSound.match(line.trimmed()).hasMatch() ? Problem::SOUND_UNAVAILABLE : Problem::NO_PROBLEM;
}

} // namespace serversound
