// Arbitrary bytes as the capture server's stream, through the stream reader and the FLV
// writer the way a relay uses them: frames gathered into batches for one write each, and the
// same frames through the copying writer of a second muxer, whose tags the batches must match
// byte for byte. Every chunk built must fit the output buffer and hold well-formed FLV tags;
// the sanitizers catch reads and writes out of bounds.
#include "relay/flvmuxer.h"
#include "relay/streamreader.h"
#include "relay/tagbatch.h"

#include <cstring>
#include <vector>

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
// cover the body exactly; for every tag in the run.
void checkTagRun(const std::uint8_t *run, std::size_t length)
{
    for (std::size_t at = 0; at < length;) {
        const std::uint8_t *tag = run + at;
        check(at + 15 <= length);
        const std::uint32_t dataSize = u24(tag + 1);
        check(at + 11 + dataSize + 4 <= length);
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
        at += 11 + dataSize + 4;
    }
}

void checkTags(const FlvMuxer::Chunk &chunk)
{
    check(chunk.length >= 15 && std::size_t(chunk.length) <= FlvMuxer::kOutputBufferSize);
    checkTagRun(chunk.data, std::size_t(chunk.length));
}

// The batch's pieces, joined, are the copied tags of the same frames; then it starts over.
void checkBatch(TagBatch &batch, std::vector<std::uint8_t> &copied)
{
    check(batch.pieceCount() <= platform::kMostSendPieces);
    std::vector<std::uint8_t> joined;
    for (int i = 0; i < batch.pieceCount(); ++i)
        joined.insert(joined.end(), batch.pieces()[i].data, batch.pieces()[i].data + batch.pieces()[i].length);
    check(joined == copied && joined.size() == batch.bytes());
    checkTagRun(joined.data(), joined.size());
    batch.clear();
    copied.clear();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::size_t pos = streamreader::kLeadingByteSize + streamreader::kDeviceHeaderSize;
    if (size < pos)
        return 0;
    const streamreader::DeviceInfo info = streamreader::parseDeviceHeader(data + streamreader::kLeadingByteSize);
    check(info.name.size() < streamreader::kDeviceNameSize);

    // Muxers for all inputs: a fresh 2.5 MiB buffer per input would cost most of the run.
    static FlvMuxer muxer;
    static FlvMuxer copying;
    static TagBatch batch;
    std::vector<std::uint8_t> copied;
    muxer.reset();
    copying.reset();
    batch.clear();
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
            // As in the relay, frames gathered so far leave before the parameter sets change.
            checkBatch(batch, copied);
            copying.sequenceHeader(payload, header.size);
            const FlvMuxer::Chunk tag = muxer.sequenceHeader(payload, header.size);
            if (tag.length < 0)
                continue;
            checkTags(tag);
            const FlvMuxer::Chunk fileHeader = muxer.fileHeader();
            check(fileHeader.length == -1 || fileHeader.length == 13);
            checkTags(muxer.metaData());
        } else if (kind == FlvMuxer::PacketKind::Frame) {
            const FlvMuxer::Chunk tag = copying.videoTag(header.keyFrame(), payload, header.size);
            if (tag.length < 0)
                continue;
            checkTags(tag);
            // The lowest time bit sends the batch before this frame, as when the relay reads again.
            if (header.ptsAndFlags & 1)
                checkBatch(batch, copied);
            if (!muxer.batchVideoTag(batch, header.keyFrame(), payload, header.size)) {
                checkBatch(batch, copied);
                if (!muxer.batchVideoTag(batch, header.keyFrame(), payload, header.size)) {
                    // Too many units for a batch: built whole, as the copying muxer did.
                    const FlvMuxer::Chunk whole = muxer.videoTag(header.keyFrame(), payload, header.size);
                    check(whole.length == tag.length && std::memcmp(whole.data, tag.data, std::size_t(tag.length)) == 0);
                    continue;
                }
            }
            copied.insert(copied.end(), tag.data, tag.data + tag.length);
        }
    }
    checkBatch(batch, copied);
    checkTags(muxer.endTag());
    return 0;
}
