// Arbitrary bytes as what a relay reads from the capture server, through the stream reader and
// the FLV writer the way a relay uses them: the video connection's packets, the sound
// connection's (codec id, AAC configuration, frames, each with its presentation time) and the
// restart of the output for a next broadcaster. Frames are gathered into batches for one write
// each, and the same events go through a second muxer that copies every tag whole: the batches
// must match its tags byte for byte. Every chunk built must fit the output buffer and hold
// well-formed FLV tags, and a broadcaster's frame times must start from 0 and never go back
// within the picture or the sound; the sanitizers catch reads and writes out of bounds.
//
// Input: leading byte and device header, then the sound connection's start (a 4-byte codec
// id; for AAC a packet header and the configuration), then records, each one byte that says
// what follows: 0 or 1 a video packet, 2 a sound packet (each a 12-byte header and its
// payload), 3 a next broadcaster; bit 7 sends the batch before the packet, as when the relay
// reads again.
#include "relay/flvmuxer.h"
#include "relay/streamreader.h"
#include "relay/tagbatch.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint32_t kCodecAac = 0x00616163;
// The relay's limits for the sound connection.
constexpr int kLargestSoundConfig = 64;
constexpr int kLargestSoundPacket = 1 << 16;

std::uint32_t u24(const std::uint8_t *p) { return (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2]; }

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Tag header, data size, PreviousTagSize and, for NAL-unit tags, the unit lengths that must
// cover the body exactly; for every tag in the run. Returns where the last tag starts.
std::size_t checkTagRun(const std::uint8_t *run, std::size_t length)
{
    std::size_t last = 0;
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
                const std::uint32_t nal = streamreader::readUint32BE(tag + pos);
                check(nal > 0 && pos + 4 + nal <= 11 + dataSize);
                pos += 4 + nal;
            }
            check(pos == 11 + dataSize);
        }
        last = at;
        at += 11 + dataSize + 4;
    }
    return last;
}

std::size_t checkTags(const FlvMuxer::Chunk &chunk)
{
    check(chunk.length >= 15 && std::size_t(chunk.length) <= FlvMuxer::kOutputBufferSize);
    return checkTagRun(chunk.data, std::size_t(chunk.length));
}

// The frame times one broadcaster has received so far.
struct Times
{
    bool any = false;
    std::uint32_t last[2] = {0, 0}; // video, sound

    // The tag built last in `chunk`: a frame's time is 0 when it is the broadcaster's first,
    // and never less than the one before it of its kind.
    void follow(const FlvMuxer::Chunk &chunk)
    {
        const std::uint8_t *tag = chunk.data + checkTags(chunk);
        const bool videoFrame = tag[0] == 9 && tag[12] == 1;
        const bool soundFrame = tag[0] == 8 && tag[12] == 1;
        if (!videoFrame && !soundFrame)
            return;
        const std::uint32_t time = u24(tag + 4) | (std::uint32_t(tag[7]) << 24);
        check(any || time == 0);
        check(time >= last[soundFrame]);
        any = true;
        last[soundFrame] = time;
    }
};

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

// The sound connection's start as the relay reads it; false when the stream has no sound.
// Both muxers get the same configuration.
bool readSoundStart(const std::uint8_t *data, std::size_t size, std::size_t &pos, FlvMuxer &muxer, FlvMuxer &copying)
{
    if (size - pos < 4)
        return false;
    const std::uint32_t codec = streamreader::readUint32BE(data + pos);
    pos += 4;
    if (codec != kCodecAac || size - pos < std::size_t(streamreader::kPacketHeaderSize))
        return false;
    const streamreader::PacketHeader header = streamreader::parsePacketHeader(data + pos);
    pos += streamreader::kPacketHeaderSize;
    if (!header.configFlag() || header.size <= 0 || header.size > kLargestSoundConfig
        || std::size_t(header.size) > size - pos)
        return false;
    const bool usable = muxer.setAudio(data + pos, header.size);
    check(copying.setAudio(data + pos, header.size) == usable);
    pos += std::size_t(header.size);
    return usable;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::size_t pos = streamreader::kLeadingByteSize + streamreader::kDeviceHeaderSize;
    if (size < pos)
        return 0;
    const streamreader::DeviceInfo info = streamreader::parseDeviceHeader(data + streamreader::kLeadingByteSize);
    check(info.name.size() < streamreader::kDeviceNameSize);

    // Muxers kept for all inputs (a fresh 2.5 MiB buffer per input would cost most of the run):
    // a pair for streams with sound, whose setting replaces the last input's, a pair for the
    // rest; of each pair one batches, the other copies.
    static FlvMuxer videoOnly[2];
    static FlvMuxer withSound[2];
    static TagBatch batch;
    std::vector<std::uint8_t> copied;
    for (FlvMuxer *each : {&videoOnly[0], &videoOnly[1], &withSound[0], &withSound[1]})
        each->reset();
    batch.clear();
    FlvMuxer *pair = readSoundStart(data, size, pos, withSound[0], withSound[1]) ? withSound : videoOnly;
    FlvMuxer &muxer = pair[0];
    FlvMuxer &copying = pair[1];

    Times times;
    const std::uint8_t *latestConfig = nullptr;
    int latestConfigSize = 0;
    bool soundOpen = muxer.hasAudio();
    while (pos < size) {
        const std::uint8_t what = data[pos++];
        if (what & 0x80)
            checkBatch(batch, copied);
        if ((what & 3) == 3) {
            // A next broadcaster: what was gathered goes to the one leaving, then headers at
            // once, and its times from 0 again.
            checkBatch(batch, copied);
            muxer.restartOutput();
            copying.restartOutput();
            times = Times();
            if (!latestConfig)
                continue;
            const FlvMuxer::Chunk fileHeader = muxer.fileHeader();
            check(fileHeader.length == 13);
            copying.fileHeader();
            checkTags(muxer.metaData());
            const FlvMuxer::Chunk config = muxer.sequenceHeader(latestConfig, latestConfigSize);
            check(config.length > 0);
            checkTags(config);
            copying.sequenceHeader(latestConfig, latestConfigSize);
            const FlvMuxer::Chunk soundConfig = muxer.audioConfig();
            copying.audioConfig();
            check((soundConfig.length >= 0) == muxer.hasAudio());
            if (soundConfig.length >= 0)
                checkTags(soundConfig);
            continue;
        }
        if (size - pos < std::size_t(streamreader::kPacketHeaderSize))
            break;
        const streamreader::PacketHeader header = streamreader::parsePacketHeader(data + pos);
        pos += streamreader::kPacketHeaderSize;
        if ((what & 3) == 2) {
            // Sound that breaks its framing is given up; the picture goes on.
            if (!soundOpen || header.size < 1 || header.size > kLargestSoundPacket || std::size_t(header.size) > size - pos) {
                soundOpen = false;
                continue;
            }
            const std::uint8_t *payload = data + pos;
            pos += std::size_t(header.size);
            if (header.configFlag() || !muxer.headerSent())
                continue;
            // As in the relay, the gathered frames leave before a sound tag.
            checkBatch(batch, copied);
            const FlvMuxer::Chunk tag = muxer.audioFrame(payload, header.size, header.pts());
            const FlvMuxer::Chunk same = copying.audioFrame(payload, header.size, header.pts());
            check(tag.length == same.length && std::memcmp(tag.data, same.data, std::size_t(tag.length)) == 0);
            times.follow(tag);
            continue;
        }
        const FlvMuxer::PacketKind kind = muxer.classify(header);
        check(copying.classify(header) == kind);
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
            latestConfig = payload;
            latestConfigSize = header.size;
            const FlvMuxer::Chunk fileHeader = muxer.fileHeader();
            check(fileHeader.length == -1 || fileHeader.length == 13);
            copying.fileHeader();
            checkTags(muxer.metaData());
            if (fileHeader.length > 0) {
                copying.audioConfig();
                const FlvMuxer::Chunk soundConfig = muxer.audioConfig();
                if (soundConfig.length >= 0)
                    checkTags(soundConfig);
            }
        } else if (kind == FlvMuxer::PacketKind::Frame) {
            const FlvMuxer::Chunk tag = copying.videoTag(header.keyFrame(), payload, header.size, header.pts());
            if (tag.length < 0)
                continue;
            times.follow(tag);
            if (!muxer.batchVideoTag(batch, header.keyFrame(), payload, header.size, header.pts())) {
                checkBatch(batch, copied);
                if (!muxer.batchVideoTag(batch, header.keyFrame(), payload, header.size, header.pts())) {
                    // Too many units for a batch: built whole, as the copying muxer did.
                    const FlvMuxer::Chunk whole = muxer.videoTag(header.keyFrame(), payload, header.size, header.pts());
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
