#pragma once
// The one format the phone's audio arrives in: raw PCM, 48000 Hz, 2 channels, 16-bit
// signed little-endian; and the sink's buffer, 150 ms of it.
#include <QAudioFormat>

namespace audioformat {

constexpr int SampleRate = 48000;
constexpr int Channels = 2;
constexpr int BytesPerFrame = Channels * 2;
constexpr int SinkBufferBytes = SampleRate * BytesPerFrame * 150 / 1000; // 28800

QAudioFormat pcmFormat();

} // namespace audioformat
