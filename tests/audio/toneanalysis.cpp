/*
 * Turns recorded PCM bytes into samples and measures pitch, level and silence in a window of them.
 * A window reaching past the last sample is cut there. Only onset() clamps a negative `from`; the
 * other functions need it to be 0 or more.
 */
#include "toneanalysis.h"

#include <QtEndian>
#include <cmath>
#include <cstdlib>

namespace toneanalysis {

QVector<qint16> leftChannel(const QByteArray &pcm)
{
    QVector<qint16> samples;
    samples.reserve(pcm.size() / 4);
    // A frame is 4 bytes, left sample first; a partial frame at the end is dropped, so 10 bytes
    // give 2 samples.
    for (int at = 0; at + 4 <= pcm.size(); at += 4)
        samples.append(qFromLittleEndian<qint16>(pcm.constData() + at));
    return samples;
}

int onset(const QVector<qint16> &samples, int threshold, int from)
{
    for (int i = qMax(0, from); i < samples.size(); ++i) {
        if (std::abs(samples.at(i)) >= threshold)
            return i;
    }
    return -1;
}

double frequency(const QVector<qint16> &samples, int from, int count, int sampleRate)
{
    const int end = qMin(samples.size(), from + count);
    double first = -1, last = -1;
    int crossings = 0;
    for (int i = from + 1; i < end; ++i) {
        const int a = samples.at(i - 1), b = samples.at(i);
        if ((a < 0 && b >= 0) || (a >= 0 && b < 0)) {
            // Where the line from a to b meets zero: a = -100, b = 300 gives 0.25 of a step past i
            // - 1.
            const double at = (i - 1) + static_cast<double>(a) / (a - b);
            if (first < 0)
                first = at;
            last = at;
            ++crossings;
        }
    }
    if (crossings < 2)
        return 0;
    // Two crossings per period.
    return (crossings - 1) / 2.0 / ((last - first) / sampleRate);
}

double levelDb(const QVector<qint16> &samples, int from, int count)
{
    const int end = qMin(samples.size(), from + count);
    if (end <= from)
        return -200;
    double sum = 0;
    for (int i = from; i < end; ++i)
        sum += static_cast<double>(samples.at(i)) * samples.at(i);
    const double rms = std::sqrt(sum / (end - from)) / 32768.0;
    // Pure silence has no logarithm, so it gets the same floor as an empty window.
    return rms > 0 ? 20 * std::log10(rms) : -200;
}

int longestQuiet(const QVector<qint16> &samples, int from, int count, int threshold)
{
    const int end = qMin(samples.size(), from + count);
    int longest = 0, run = 0;
    for (int i = from; i < end; ++i) {
        run = std::abs(samples.at(i)) < threshold ? run + 1 : 0;
        longest = qMax(longest, run);
    }
    return longest;
}

} // namespace toneanalysis
