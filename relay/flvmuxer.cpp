/*
 * Builds FLV tags one at a time in out_, each overwriting the one before, while the file header
 * and metadata stand ready in start_. The caller sorts a packet with classify(), then passes a
 * configuration to sequenceHeader(), which fills store_, and a frame to videoTag() or
 * batchVideoTag(), which use it. Once setAudio() has succeeded, tag times come from clock_; until
 * then they are constants.
 */
#include "relay/flvmuxer.h"

#include <cstring>

// Left uninitialised on purpose: only the pages a stream's tags touch become resident.
FlvMuxer::FlvMuxer() : out_(new std::uint8_t[kOutputBufferSize]), store_(new flv::ParameterSets) { buildStart(); }

void FlvMuxer::buildStart()
{
    std::uint8_t *p = start_;
    p += flv::writeFlvHeader(p, audio_);
    p += flv::writeUint32BE(p, 0);
    // The broadcaster sizes its source from the stream itself; these are fixed hints.
    std::uint8_t *tag = p;
    // The body is written first, behind the room left for the tag header, because the header is
    // built from its length.
    const int bodyLength = flv::writeMetaData(tag + flv::kTagHeaderSize, 1080, 1920, 12000000, 1,
                                              audio_ ? &audioFormat_ : nullptr);
    const int tagLength = flv::writeScriptTag(tag, tag + flv::kTagHeaderSize, bodyLength, 0);
    flv::writeUint32BE(tag + tagLength, std::uint32_t(tagLength));
    metaDataChunk_ = tagLength + flv::kPreviousTagSize;
}

bool FlvMuxer::setAudio(const std::uint8_t *config, int length)
{
    flv::AudioFormat format;
    // Parsing into a local keeps the current format when the configuration is refused; the length
    // check also bounds the copy into audioConfig_.
    if (length > kMaxAudioConfig || !flv::parseAudioSpecificConfig(config, length, format))
        return false;
    audio_ = true;
    audioFormat_ = format;
    std::memcpy(audioConfig_, config, std::size_t(length));
    audioConfigLength_ = length;
    // The header flag and the metadata size depend on audio_, so start_ and metaDataChunk_ are
    // made anew.
    buildStart();
    return true;
}

void FlvMuxer::reset()
{
    *store_ = flv::ParameterSets();
    configHandled_ = false;
    headerSent_ = false;
}

void FlvMuxer::restartOutput()
{
    headerSent_ = false;
    clock_.restart();
}

FlvMuxer::PacketKind FlvMuxer::classify(const streamreader::PacketHeader &header) const
{
    if (header.size < 0)
        return PacketKind::Invalid;
    // The limit itself is already too large, since out_ has room for payloads up to
    // kReceiveBufferSize - 1.
    if (header.size >= streamreader::kReceiveBufferSize)
        return PacketKind::TooLarge;
    if (!configHandled_) {
        // The first configuration is known by its size; the flag is not relied on here.
        const bool configSized = header.size >= streamreader::kMinConfigSize
                                 && header.size <= streamreader::kMaxConfigSize;
        return configSized ? PacketKind::Config : PacketKind::EarlyFrame;
    }
    // Later ones (new parameter sets after a rotation) are marked by the configuration flag.
    return header.configFlag() ? PacketKind::Config : PacketKind::Frame;
}

FlvMuxer::Chunk FlvMuxer::finish(int tagLength)
{
    // The trailing field holds the tag's length without itself: a 16-byte end tag is followed by
    // the value 16 and leaves as a 20-byte chunk.
    flv::writeUint32BE(out_.get() + tagLength, std::uint32_t(tagLength));
    return {out_.get(), tagLength + flv::kPreviousTagSize};
}

FlvMuxer::Chunk FlvMuxer::fileHeader()
{
    if (headerSent_)
        return {};
    headerSent_ = true;
    return {start_, kFileHeaderChunk};
}

FlvMuxer::Chunk FlvMuxer::metaData() const { return {start_ + kFileHeaderChunk, metaDataChunk_}; }

FlvMuxer::Chunk FlvMuxer::sequenceHeader(const std::uint8_t *packet, int length)
{
    const std::uint32_t time = audio_ ? clock_.last(FlvClock::Video) : 0;
    // This changes store_, which tags waiting in a TagBatch still point into, so the caller must
    // send its batch first.
    const int tagLength = flv::writeAvcConfig(out_.get(), packet, length, time, *store_);
    // A first configuration that fails leaves configHandled_ false, so classify() goes on judging
    // packets by size.
    if (tagLength < 0)
        return {};
    configHandled_ = true;
    return finish(tagLength);
}

FlvMuxer::Chunk FlvMuxer::videoTag(bool keyFrame, const std::uint8_t *payload, int length, std::uint64_t ptsUs)
{
    if (length < 0 || length >= streamreader::kReceiveBufferSize)
        return {};
    const std::uint32_t time = audio_ ? clock_.stamp(FlvClock::Video, ptsUs) : 0;
    return finish(flv::writeVideoTag(out_.get(), keyFrame, time, payload, length, *store_));
}

bool FlvMuxer::batchVideoTag(TagBatch &batch, bool keyFrame, const std::uint8_t *payload, int length,
                             std::uint64_t ptsUs)
{
    // prepare() runs before stamp(), so a refusal leaves the clock untouched and the caller can
    // send the batch and offer the same frame again.
    if (length < 0 || length >= streamreader::kReceiveBufferSize || !batch.prepare(payload, length))
        return false;
    batch.append(keyFrame, audio_ ? clock_.stamp(FlvClock::Video, ptsUs) : 0, *store_);
    return true;
}

FlvMuxer::Chunk FlvMuxer::audioConfig()
{
    if (!audio_)
        return {};
    // last() neither sets the origin nor advances the clock, so this header can go out before any
    // frame.
    return finish(flv::writeAacConfig(out_.get(), audioConfig_, audioConfigLength_,
                                      clock_.last(FlvClock::Audio)));
}

FlvMuxer::Chunk FlvMuxer::audioFrame(const std::uint8_t *frame, int length, std::uint64_t ptsUs)
{
    if (!audio_ || length < 0 || length >= streamreader::kReceiveBufferSize)
        return {};
    return finish(flv::writeAacFrame(out_.get(), frame, length, clock_.stamp(FlvClock::Audio, ptsUs)));
}

FlvMuxer::Chunk FlvMuxer::endTag()
{
    // Video only, the end tag has always carried time 1; with sound it is the picture's last time.
    const std::uint32_t time = audio_ ? clock_.last(FlvClock::Video) : 1;
    return finish(flv::writeEndTag(out_.get(), time));
}
