#pragma once
// What ffmpeg makes of an FLV with sound, for the tests of the stream's sound: its streams,
// its errors, its sound's gaps and tone, and when flashes and beeps come in it.
#include <QByteArray>
#include <QPair>
#include <QString>
#include <QVector>

namespace soundcheck {

// Its streams as ffprobe describes them, one "codec_name=...|codec_type=...|..." line each.
QByteArray streams(const QString &flv);
// The decoders' error lines while ffprobe decodes every frame of it (empty: none), or what
// kept ffprobe from decoding it: not started, crashed, or a failing exit code. Decoded only,
// not written out: ffmpeg's own writer would complain of its frame-rate guess whenever frames
// come closer than one frame's time, as the start of a timed stream's do.
QByteArray decodeErrors(const QString &flv);

// The times of the sound packets, in seconds, by ffmpeg's packet times.
struct SoundTiming {
    // The longest silence between one packet's end and the next one's start; -1 without packets.
    double largestGap = -1;
    // The least time from one packet to the next: 0 or less where a time repeats or goes back,
    // which a broadcaster cannot place. Overlaps are allowed (the stream's start plays its
    // backlog faster). 1 with fewer than two packets.
    double smallestStep = 1;
};
// Of packets given as (time, duration).
SoundTiming soundTiming(const QVector<QPair<double, double>> &packets);
SoundTiming soundTiming(const QString &flv);
// Why the FLV is not a stream with picture and sound that decodes without errors, H.264 and
// AAC at 48 kHz in stereo, its sound without gaps over 20 ms and without times that repeat or
// go back; "" when it is.
QString soundFault(const QString &flv);
// The decoded sound's frequency from its rising zero crossings (after the encoder's priming).
double toneFrequency(const QString &flv);
// For each white frame (after the first half second) the distance to the nearest beep start,
// in seconds, by ffmpeg's timestamps (each sound sample timed from its packet's). `scratch` is a folder for ffmpeg's frame statistics.
QVector<double> flashToBeep(const QString &flv, const QString &scratch);

} // namespace soundcheck
