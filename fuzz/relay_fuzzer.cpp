// Arbitrary bytes as the capture server's stream, through the stream reader and the FLV
// writer the way a relay uses them, keeping tags for one send now and then. Every chunk built
// must fit the output buffer and hold well-formed FLV tags; the sanitizers catch reads and
// writes out of bounds.
#include "relay/flvmuxer.h"
#include "relay/streamreader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

std::uint32_t u24(const std::uint8_t *p) { return (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2]; }

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Tag header, data size, PreviousTagSize and, for NAL-unit tags, the unit lengths that must
// cover the body exactly; for every tag in the chunk (kept tags come before the new one).
void checkTags(const FlvMuxer::Chunk &chunk)
{
    check(chunk.length >= 15 && std::size_t(chunk.length) <= FlvMuxer::kOutputBufferSize);
    for (int at = 0; at < chunk.length;) {
        const std::uint8_t *tag = chunk.data + at;
        check(at + 15 <= chunk.length);
        const std::uint32_t dataSize = u24(tag + 1);
        check(at + 11 + dataSize + 4 <= std::uint32_t(chunk.length));
        check(streamreader::readUint32BE(tag + 11 + dataSize) == 11 + dataSize);
        if (tag[0] == 9 && tag[12] == 1) {
            std::uint32_t pos = 16;
            while (pos < 11 + dataSize) {
                check(pos + 4 <= 11 + dataSize);
                const std::uint32_t unit = streamreader::readUint32BE(tag + pos);
                check(unit > 0);
                pos += 4 + unit;
            }
            check(pos == 11 + dataSize);
        }
        at += int(11 + dataSize + 4);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::size_t pos = streamreader::kLeadingByteSize + streamreader::kDeviceHeaderSize;
    if (size < pos)
        return 0;
    const streamreader::DeviceInfo info = streamreader::parseDeviceHeader(data + streamreader::kLeadingByteSize);
    check(info.name.size() < streamreader::kDeviceNameSize);

    // One muxer for all inputs: a fresh 2.5 MiB buffer per input would cost most of the run.
    static FlvMuxer muxer;
    muxer.reset();
    while (size - pos >= std::size_t(streamreader::kPacketHeaderSize)) {
        const streamreader::PacketHeader header = streamreader::parsePacketHeader(data + pos);
        pos += streamreader::kPacketHeaderSize;
        const FlvMuxer::PacketKind kind = muxer.classify(header);
        // A payload cut short or empty is a failed read: the relay ends there.
        if (kind == FlvMuxer::PacketKind::Invalid || header.size == 0 || std::size_t(header.size) > size - pos)
            break;
        const std::uint8_t *payload = data + pos;
        pos += std::size_t(header.size);
        if (kind == FlvMuxer::PacketKind::Config) {
            const FlvMuxer::Chunk tag = muxer.sequenceHeader(payload, header.size);
            if (tag.length < 0)
                continue;
            checkTags(tag);
            const FlvMuxer::Chunk fileHeader = muxer.fileHeader();
            check(fileHeader.length == -1 || fileHeader.length == 13);
            checkTags(muxer.metaData());
        } else if (kind == FlvMuxer::PacketKind::Frame) {
            const FlvMuxer::Chunk tag = muxer.videoTag(header.keyFrame(), payload, header.size);
            if (tag.length < 0)
                continue;
            checkTags(tag);
            // The lowest time bit asks to keep the tag for the one built next, whatever it is.
            if (header.ptsAndFlags & 1)
                muxer.keep();
        }
    }
    checkTags(muxer.endTag());
    return 0;
}
