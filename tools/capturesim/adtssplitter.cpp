/*
 * Walks the stream one ADTS frame at a time, stepping by the length in each header, and keeps the
 * frames without their headers. The first frame fixes the format that later ones must match, and
 * the configuration bytes are built from it after the loop. Errors go through fail(), whose empty
 * clip replaces the frames gathered so far.
 */
#include "tools/capturesim/adtssplitter.h"

#include <QString>

namespace {

constexpr int kHeaderSize = 7;
constexpr int kRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};

AacClip fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return {};
}

} // namespace

AacClip AdtsSplitter::split(const QByteArray &stream, QString *error)
{
    AacClip clip;
    const auto *bytes = reinterpret_cast<const unsigned char *>(stream.constData());
    int at = 0;
    int profile = -1, rateIndex = -1, channelConfig = -1;
    while (at + kHeaderSize <= stream.size()) {
        const unsigned char *h = bytes + at;
        // The mask ignores the MPEG version bit and the no-CRC bit, so a second byte of 0xF0,
        // 0xF1, 0xF8 or 0xF9 passes.
        if (h[0] != 0xFF || (h[1] & 0xF6) != 0xF0)
            return fail(error, QStringLiteral("no ADTS sync word at byte %1").arg(at));
        const bool crc = !(h[1] & 0x01);
        const int frameProfile = h[2] >> 6;
        const int frameRate = (h[2] >> 2) & 0x0F;
        const int frameChannels = ((h[2] & 0x01) << 2) | (h[3] >> 6);
        const int length = ((h[3] & 0x03) << 11) | (h[4] << 3) | (h[5] >> 5);
        const int headerSize = crc ? kHeaderSize + 2 : kHeaderSize;
        // The length includes the header. A cut-off last frame ends the loop without an error, and
        // the frames before it are kept.
        if (length <= headerSize || at + length > stream.size())
            break;
        if (frameRate >= int(sizeof kRates / sizeof kRates[0]) || frameChannels == 0)
            return fail(error, QStringLiteral("unsupported ADTS frame at byte %1").arg(at));
        if (profile < 0) {
            profile = frameProfile;
            rateIndex = frameRate;
            channelConfig = frameChannels;
        } else if (frameProfile != profile || frameRate != rateIndex || frameChannels != channelConfig) {
            return fail(error, QStringLiteral("ADTS frames change format at byte %1").arg(at));
        }
        clip.frames.append(stream.mid(at + headerSize, length - headerSize));
        at += length;
    }
    if (clip.frames.isEmpty())
        return fail(error, QStringLiteral("no whole ADTS frame"));
    // Object type (the ADTS profile + 1), rate index and channel configuration, 5+4+4 bits.
    const int objectType = profile + 1;
    clip.config = QByteArray(2, '\0');
    // Profile 1, rate index 4 (44100 Hz) and 2 channels give the bytes 0x12 0x10.
    clip.config[0] = char((objectType << 3) | (rateIndex >> 1));
    clip.config[1] = char(((rateIndex & 1) << 7) | (channelConfig << 3));
    clip.sampleRate = kRates[rateIndex];
    clip.channels = channelConfig == 7 ? 8 : channelConfig;
    return clip;
}
