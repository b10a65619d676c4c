#pragma once
// The phone's sound as the capture server (3.0.2) is asked for it, by the setting and the
// phone's Android version (SDK level), and what the server's own lines say when it turns the
// sound off. Pure: no process or socket.
//
// Android 13 (SDK 33) and later capture what apps play and keep it playing on the phone
// (audio_source=playback audio_dup=true). Android 11 and 12 only have the server's default
// source, "output", which takes the sound off the phone's speaker while it streams. Below
// Android 11 the server cannot capture sound at all, so none is asked for. A camera stream
// carries the phone's microphone instead (audio_source=mic), from Android 11 on as well.
#include "devices/streamlife.h"

#include <QString>
#include <QStringList>

namespace serversound {

enum class Source {
    None,     // no sound asked: the server runs with audio=false
    Output,   // the server's default source; the phone goes silent
    Playback, // what apps play, duplicated: the phone keeps playing it
    Microphone, // the phone's microphone, for a camera stream
};

// SDK levels: Android 11, the first the server captures sound on, and Android 13, the first
// with the playback source.
constexpr int kAndroid11 = 30;
constexpr int kAndroid13 = 33;

// The source for a start of the screen, or of a camera (`camera`). An unknown level (0: the
// name query has not answered) asks for the default source (the microphone for a camera),
// which the server itself turns off where it cannot capture.
Source source(bool wanted, int sdk, bool camera = false);
// The server's sound options for a source; none for Source::None (the launcher then gives
// audio=false).
QStringList arguments(Source source);
// What the row notes from the start: the phone is known too old for its sound to be asked.
Problem::Kind startNote(bool wanted, int sdk);
// Why the server turned the sound off, read from one line of its output: a known reason, any
// other warning or error of the server about the sound (SOUND_UNAVAILABLE), or NO_PROBLEM.
Problem::Kind refusal(const QString &line);

} // namespace serversound
