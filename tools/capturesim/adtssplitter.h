#pragma once
// Turns an AAC stream in ADTS framing (what ffmpeg writes to a .aac file) into what a phone's
// capture server sends on its audio connection: the AudioSpecificConfig of the stream, then
// one raw AAC frame (1024 samples) per packet. Pure functions over byte arrays.
#include <QByteArray>
#include <QVector>

struct AacClip {
    QByteArray config;          // AudioSpecificConfig, 2 bytes
    int sampleRate = 0;         // Hz
    int channels = 0;
    QVector<QByteArray> frames; // raw AAC frames, without their ADTS headers

    static constexpr int kSamplesPerFrame = 1024;
};

class AdtsSplitter
{
public:
    // The clip of an ADTS stream; empty frames, with *error set, when it holds no whole ADTS
    // frame, or when its frames differ in profile, rate or channels.
    static AacClip split(const QByteArray &stream, QString *error = nullptr);
};
