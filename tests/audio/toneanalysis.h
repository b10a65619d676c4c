#pragma once
// What a recording of the forwarded tone holds: where the sound begins, its frequency and
// level, and the longest dropout. Pure functions over 16-bit samples (one channel).
#include <QVector>

namespace toneanalysis {

// Samples of the left channel of interleaved stereo s16le bytes.
QVector<qint16> leftChannel(const QByteArray &pcm);
// Index of the first sample whose magnitude reaches `threshold`, or -1.
int onset(const QVector<qint16> &samples, int threshold, int from = 0);
// Frequency from the zero crossings (interpolated) of samples[from, from + count), in Hz;
// 0 when there are fewer than two crossings.
double frequency(const QVector<qint16> &samples, int from, int count, int sampleRate);
// RMS level relative to full scale, in dB.
double levelDb(const QVector<qint16> &samples, int from, int count);
// Longest run of samples below `threshold` in magnitude, in samples. A sounding tone at a
// level far above the threshold stays below it only for a sample or two at each crossing.
int longestQuiet(const QVector<qint16> &samples, int from, int count, int threshold);

} // namespace toneanalysis
