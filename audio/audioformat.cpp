/*
 * Builds the Qt description of the phone's raw PCM, which AudioStream uses to test the output
 * device and open its sink.
 */
#include "audio/audioformat.h"

namespace audioformat {

QAudioFormat pcmFormat()
{
    QAudioFormat format;
    format.setSampleRate(SampleRate);
    format.setChannelCount(Channels);
    format.setSampleSize(16);
    format.setCodec(QStringLiteral("audio/pcm"));
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setSampleType(QAudioFormat::SignedInt);
    return format;
}

} // namespace audioformat
