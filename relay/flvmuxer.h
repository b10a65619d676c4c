#pragma once
// What one relay sends for the packets it reads: which packet is configuration, which frame
// goes out and which is dropped, and the tags built for them in one preallocated output buffer.
// Video only, every tag has time 0; once setAudio() has the sound's configuration, the stream
// also carries AAC and every tag its time from the packets' presentation times (FlvClock).
// Plain C++, no sockets. One instance per stream, used on one thread; every returned chunk
// points into the output buffer and is valid until the next call that builds a tag.
// Frames usually go into a TagBatch instead (batchVideoTag), which leaves them in place.
#include "relay/flvclock.h"
#include "relay/flvwriter.h"
#include "relay/streamreader.h"
#include "relay/tagbatch.h"

#include <cstdint>
#include <memory>

class FlvMuxer
{
public:
    enum class PacketKind {
        Invalid,    // negative payload size: the stream is broken
        TooLarge,   // payload does not fit the receive buffer: skip its bytes
        Config,     // SPS and PPS: a new sequence header
        Frame,      // a coded frame: a video tag
        EarlyFrame, // a frame before any configuration: dropped, nothing can decode it
    };

    struct Chunk
    {
        const std::uint8_t *data = nullptr;
        int length = -1; // -1: nothing to send
    };

    FlvMuxer();

    // Starts over as for a new stream (no configuration seen, file header not sent, no
    // parameter sets), keeping the buffers.
    void reset();

    // Starts the output over for a next broadcaster: the file header is due again and times
    // start from 0 again; the stream's configuration and parameter
    // sets stay.
    void restartOutput();

    // The stream carries sound from now on (header flag, metadata, timed tags), described by
    // this AudioSpecificConfig; false, and nothing changes, when it cannot be read. Before the
    // file header goes out.
    bool setAudio(const std::uint8_t *config, int length);
    bool hasAudio() const { return audio_; }

    PacketKind classify(const streamreader::PacketHeader &header) const;

    // File header and its PreviousTagSize (13 bytes); only the first call gives them.
    // Like metaData(), it lives outside the output buffer, so a tag built before stays intact.
    Chunk fileHeader();
    // The onMetaData tag with its PreviousTagSize (113 bytes; 198 with sound).
    Chunk metaData() const;
    // The sequence header for a configuration packet; length -1 when the packet cannot be
    // split (the packet is then not taken as configuration).
    Chunk sequenceHeader(const std::uint8_t *packet, int length);
    // The video tag for a frame payload shorter than the receive buffer; `ptsUs` is its
    // presentation time, used with sound only.
    Chunk videoTag(bool keyFrame, const std::uint8_t *payload, int length, std::uint64_t ptsUs = 0);
    // The same tag added to `batch`, its NAL units left in the payload; false, and nothing
    // done, when the batch has no room for it.
    bool batchVideoTag(TagBatch &batch, bool keyFrame, const std::uint8_t *payload, int length,
                       std::uint64_t ptsUs = 0);
    // With sound: the AAC sequence header, and one AAC frame (shorter than the receive buffer).
    Chunk audioConfig();
    Chunk audioFrame(const std::uint8_t *frame, int length, std::uint64_t ptsUs);
    // The end-of-sequence tag with its PreviousTagSize (20 bytes).
    Chunk endTag();

    bool configHandled() const { return configHandled_; }
    // Whether fileHeader() has given the file header: only then may anything else follow.
    bool headerSent() const { return headerSent_; }

    // Room for the largest video tag.
    static constexpr std::size_t kOutputBufferSize = flv::maxVideoTagSize(streamreader::kReceiveBufferSize - 1);

private:
    Chunk finish(int tagLength);

    void buildStart();

    static constexpr int kFileHeaderChunk = flv::kFileHeaderSize + flv::kPreviousTagSize;
    static constexpr int kMostMetaDataChunk =
        flv::kTagHeaderSize + flv::kMetaDataWithAudioSize + flv::kPreviousTagSize;
    static constexpr int kMaxAudioConfig = 64;

    std::uint8_t start_[kFileHeaderChunk + kMostMetaDataChunk];
    int metaDataChunk_ = 0;
    bool audio_ = false;
    flv::AudioFormat audioFormat_;
    std::uint8_t audioConfig_[kMaxAudioConfig];
    int audioConfigLength_ = 0;
    FlvClock clock_;
    std::unique_ptr<std::uint8_t[]> out_;
    std::unique_ptr<flv::ParameterSets> store_;
    bool configHandled_ = false;
    bool headerSent_ = false;
};
