#include "relay/flvmuxer.h"

// Left uninitialised on purpose: only the pages a stream's tags touch become resident.
FlvMuxer::FlvMuxer() : out_(new std::uint8_t[kOutputBufferSize]), store_(new flv::ParameterSets)
{
    std::uint8_t *p = start_;
    p += flv::writeFlvHeader(p);
    p += flv::writeUint32BE(p, 0);
    // The broadcaster sizes its source from the stream itself; these are fixed hints.
    std::uint8_t *tag = p;
    const int bodyLength = flv::writeMetaData(tag + flv::kTagHeaderSize, 1080, 1920, 12000000, 1);
    const int tagLength = flv::writeScriptTag(tag, tag + flv::kTagHeaderSize, bodyLength, 0);
    flv::writeUint32BE(tag + tagLength, std::uint32_t(tagLength));
}

void FlvMuxer::reset()
{
    *store_ = flv::ParameterSets();
    built_ = 0;
    kept_ = 0;
    configHandled_ = false;
    headerSent_ = false;
}

void FlvMuxer::restartOutput()
{
    built_ = 0;
    kept_ = 0;
    headerSent_ = false;
}

FlvMuxer::PacketKind FlvMuxer::classify(const streamreader::PacketHeader &header) const
{
    if (header.size < 0)
        return PacketKind::Invalid;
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
    flv::writeUint32BE(out_.get() + kept_ + tagLength, std::uint32_t(tagLength));
    built_ = kept_ + tagLength + flv::kPreviousTagSize;
    kept_ = 0;
    return {out_.get(), built_};
}

bool FlvMuxer::keep()
{
    if (built_ > kMostKept)
        return false;
    kept_ = built_;
    return true;
}

FlvMuxer::Chunk FlvMuxer::takeKept()
{
    if (kept_ == 0)
        return {};
    const Chunk kept{out_.get(), kept_};
    built_ = kept_;
    kept_ = 0;
    return kept;
}

FlvMuxer::Chunk FlvMuxer::fileHeader()
{
    if (headerSent_)
        return {};
    headerSent_ = true;
    return {start_, kFileHeaderChunk};
}

FlvMuxer::Chunk FlvMuxer::metaData() const { return {start_ + kFileHeaderChunk, kMetaDataChunk}; }

FlvMuxer::Chunk FlvMuxer::sequenceHeader(const std::uint8_t *packet, int length)
{
    const int tagLength = flv::writeAvcConfig(out_.get() + kept_, packet, length, 0, *store_);
    if (tagLength < 0)
        return {};
    configHandled_ = true;
    return finish(tagLength);
}

FlvMuxer::Chunk FlvMuxer::videoTag(bool keyFrame, const std::uint8_t *payload, int length)
{
    if (length < 0 || length >= streamreader::kReceiveBufferSize)
        return {};
    return finish(flv::writeVideoTag(out_.get() + kept_, keyFrame, 0, payload, length, *store_));
}

FlvMuxer::Chunk FlvMuxer::endTag() { return finish(flv::writeEndTag(out_.get() + kept_, 1)); }
