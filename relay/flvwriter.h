#pragma once
// FLV tags for an H.264 stream, with or without AAC sound, built into a caller's buffer. Every
// writer returns the number of bytes it wrote; the caller appends the 4-byte PreviousTagSize.
// The writers do not check room: maxVideoTagSize() tells the caller how much a video tag may
// need.
// Pure functions; the parameter-set store belongs to one stream and one thread.
#include <cstddef>
#include <cstdint>

namespace flv {

constexpr int kFileHeaderSize = 9;
constexpr int kTagHeaderSize = 11;
constexpr int kPreviousTagSize = 4;
constexpr int kMetaDataSize = 98;
constexpr int kMetaDataWithAudioSize = 183;
// An AAC tag's body begins with these two bytes, then the AudioSpecificConfig or the frame.
constexpr int kAacTagHeaderSize = 2;
constexpr int kEndTagSize = 16;
constexpr int kMaxParameterSetSize = 1024;

enum TagType : std::uint8_t { AudioTag = 8, VideoTag = 9, ScriptTag = 18 };

// The latest SPS and PPS of a stream. `prepend` asks the next key frame to carry them.
struct ParameterSets
{
    std::uint8_t sps[kMaxParameterSetSize];
    int spsLength = 0;
    std::uint8_t pps[kMaxParameterSetSize];
    int ppsLength = 0;
    bool prepend = false;
};

// What the metadata says about the sound, as an AudioSpecificConfig gives it.
struct AudioFormat
{
    int sampleRate = 0; // Hz
    int channels = 0;
};

// Rate and channels from an AudioSpecificConfig; false when it is shorter than 2 bytes, gives
// the rate explicitly (index 15) or by an unknown index, or has no channel configuration.
bool parseAudioSpecificConfig(const std::uint8_t *config, int length, AudioFormat &format);

int writeUint32BE(std::uint8_t *dst, std::uint32_t value);
// The file header; with `audio` its flags say that sound is present too.
int writeFlvHeader(std::uint8_t *buf, bool audio = false);
// The onMetaData body; with `audio` it also names the sound: audiocodecid 10 (AAC),
// audiosamplerate, audiosamplesize 16 and stereo (kMetaDataWithAudioSize bytes).
int writeMetaData(std::uint8_t *body, double width, double height, double videodatarate, double framerate,
                  const AudioFormat *audio = nullptr);
int writeScriptTag(std::uint8_t *buf, const std::uint8_t *body, int bodyLength, std::uint32_t timestamp);

// The AVC sequence header from a configuration packet (start code, SPS, start code, PPS, with
// 4-byte start codes). Stores the parameter sets and sets `prepend`. Gives -1 and leaves the
// store alone when the packet does not hold an SPS of at least 4 bytes and a non-empty PPS,
// each within kMaxParameterSetSize.
int writeAvcConfig(std::uint8_t *buf, const std::uint8_t *packet, int length, std::uint32_t timestamp,
                   ParameterSets &store);

// One frame as an AVC NAL-unit tag. Every Annex-B start code (00 00 01 or 00 00 00 01) in the
// payload becomes a 4-byte length in front of its NAL unit; bytes before the first start code
// form a unit of their own; empty units are left out. A key frame after a new sequence header
// carries the SPS and PPS in front of the frame (and clears `prepend`).
int writeVideoTag(std::uint8_t *buf, bool keyFrame, std::uint32_t timestamp, const std::uint8_t *payload, int length,
                  ParameterSets &store);

// The NAL units writeVideoTag puts into its tag, one after the other: start with a NalScan{},
// then each call gives the next unit (offset and length in the payload) until it returns false.
struct NalUnit
{
    int offset = 0;
    int length = 0;
};
struct NalScan
{
    int next = 0; // where the next unit may begin; -1 when the payload is done
};
bool nextNalUnit(const std::uint8_t *payload, int length, NalScan &scan, NalUnit &unit);

// The first kVideoTagStartSize bytes of a NAL-unit video tag whose body is `dataSize` bytes.
constexpr int kVideoTagStartSize = kTagHeaderSize + 5;
int writeVideoTagStart(std::uint8_t *buf, bool keyFrame, std::uint32_t timestamp, std::uint32_t dataSize);

int writeEndTag(std::uint8_t *buf, std::uint32_t timestamp);

// The AAC sequence header (AACPacketType 0) carrying the AudioSpecificConfig.
int writeAacConfig(std::uint8_t *buf, const std::uint8_t *config, int length, std::uint32_t timestamp);
// One raw AAC frame (AACPacketType 1).
int writeAacFrame(std::uint8_t *buf, const std::uint8_t *frame, int length, std::uint32_t timestamp);

// The most bytes writeVideoTag and the PreviousTagSize after it can take for a payload of
// `length` bytes: 3-byte start codes grow by one byte each, at most one per 4 payload bytes.
constexpr std::size_t maxVideoTagSize(std::size_t length)
{
    return kTagHeaderSize + 5 + 8 + 2 * kMaxParameterSetSize + length + length / 4 + 4 + kPreviousTagSize;
}

} // namespace flv
