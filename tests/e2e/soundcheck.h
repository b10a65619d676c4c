#pragma once
// What ffmpeg makes of an FLV with sound, for the tests of the stream's sound: its streams,
// its errors, its sound's gaps and tone, and when flashes and beeps come in it.
#include <QByteArray>
#include <QString>
#include <QVector>

namespace soundcheck {

// Its streams as ffprobe describes them, one "codec_name=...|codec_type=...|..." line each.
QByteArray streams(const QString &flv);
// The decoders' error lines while ffprobe decodes every frame of it (empty: none). Decoded
// only, not written out: ffmpeg's own writer would complain of its frame-rate guess whenever
// frames come closer than one frame's time, as the start of a timed stream's do.
QByteArray decodeErrors(const QString &flv);
// The longest silence between one sound packet's end and the next one's start, in seconds,
// by ffmpeg's packet times; -1 without sound packets.
double largestGap(const QString &flv);
// The decoded sound's frequency from its rising zero crossings (after the encoder's priming).
double toneFrequency(const QString &flv);
// For each white frame (after the first half second) the distance to the nearest beep start,
// in seconds, by ffmpeg's timestamps (each sound sample timed from its packet's). `scratch` is a folder for ffmpeg's frame statistics.
QVector<double> flashToBeep(const QString &flv, const QString &scratch);

} // namespace soundcheck
