#include "relay/flvwriter.h"

#include "relay/spstiming.h"

#include <cstring>

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define TAVIMO_AVX2_SCAN 1
#endif
#if defined(_MSC_VER)
#include <intrin.h>
#endif

namespace flv {

namespace {

std::uint8_t *put24(std::uint8_t *p, std::uint32_t value)
{
    p[0] = std::uint8_t(value >> 16);
    p[1] = std::uint8_t(value >> 8);
    p[2] = std::uint8_t(value);
    return p + 3;
}

std::uint8_t *put16(std::uint8_t *p, std::uint32_t value)
{
    p[0] = std::uint8_t(value >> 8);
    p[1] = std::uint8_t(value);
    return p + 2;
}

void writeTagHeader(std::uint8_t *buf, TagType type, std::uint32_t dataSize, std::uint32_t timestamp)
{
    buf[0] = type;
    std::uint8_t *p = put24(buf + 1, dataSize);
    p = put24(p, timestamp & 0xFFFFFF);
    *p++ = std::uint8_t(timestamp >> 24);
    put24(p, 0);
}

std::uint8_t *putAmfKey(std::uint8_t *p, const char *key)
{
    const std::size_t length = std::strlen(key);
    p = put16(p, std::uint32_t(length));
    std::memcpy(p, key, length);
    return p + length;
}

std::uint8_t *putAmfNumber(std::uint8_t *p, const char *key, double value)
{
    p = putAmfKey(p, key);
    *p++ = 0x00; // number marker
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    p += writeUint32BE(p, std::uint32_t(bits >> 32));
    p += writeUint32BE(p, std::uint32_t(bits));
    return p;
}

const std::uint8_t kStartCode[4] = {0, 0, 0, 1};


// Offset of the first 4-byte start code at or after `from`, or -1.
int findStartCode4(const std::uint8_t *data, int length, int from)
{
    for (int i = from; i + 4 <= length; ++i) {
        if (std::memcmp(data + i, kStartCode, 4) == 0)
            return i;
    }
    return -1;
}

struct StartCode
{
    int offset; // where the start code begins; `length` of the payload when there is none
    int size;   // 3 or 4; 0 when there is none
};

// Where zero pairs may begin in data[at, at + 64) (bit n: a pair may begin at at + n); reads
// data[at + 64] too. Zero pairs are looked for, not zero bytes: coded data has a zero about
// every 256 bytes but a pair only about every 30 KB (the encoder escapes them), so the test of
// a whole block almost never fails and its branch is almost always foreseen.
#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
// Bytes that are zero where data[at + n] and data[at + n + 1] both are.
__m128i zeroPairs16(const std::uint8_t *at)
{
    return _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(at)),
                        _mm_loadu_si128(reinterpret_cast<const __m128i *>(at + 1)));
}

std::uint64_t zeroMask16(__m128i pairs)
{
    return std::uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(pairs, _mm_setzero_si128())));
}

std::uint64_t zeroPairs64(const std::uint8_t *at)
{
    const __m128i p0 = zeroPairs16(at);
    const __m128i p1 = zeroPairs16(at + 16);
    const __m128i p2 = zeroPairs16(at + 32);
    const __m128i p3 = zeroPairs16(at + 48);
    if (zeroMask16(_mm_min_epu8(_mm_min_epu8(p0, p1), _mm_min_epu8(p2, p3))) == 0)
        return 0;
    return zeroMask16(p0) | zeroMask16(p1) << 16 | zeroMask16(p2) << 32 | zeroMask16(p3) << 48;
}

int lowestSetBit64(std::uint64_t mask)
{
#if defined(_MSC_VER)
    unsigned long index;
    _BitScanForward64(&index, mask);
    return int(index);
#else
    return __builtin_ctzll(mask);
#endif
}

#define TAVIMO_ZERO_PAIRS64 1
#endif

#if defined(TAVIMO_AVX2_SCAN)
// The same over 128 bytes (reads data[at + 128]), where the processor has AVX2: half the
// instructions per byte.
__attribute__((target("avx2"))) std::uint64_t zeroMask32(__m256i pairs)
{
    return std::uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(pairs, _mm256_setzero_si256())));
}

__attribute__((target("avx2"))) __m256i zeroPairs32(const std::uint8_t *at)
{
    return _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(at)),
                           _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at + 1)));
}

// Offset of the first 00 00 01 at or after `i`, looked for in whole blocks while
// i + 130 <= length; -1 when there is none there, and `i` is left where the blocks stopped.
__attribute__((target("avx2"))) int findZeroZeroOneAvx2(const std::uint8_t *data, int length, int &i)
{
    for (; i + 130 <= length; i += 128) {
        const __m256i p0 = zeroPairs32(data + i);
        const __m256i p1 = zeroPairs32(data + i + 32);
        const __m256i p2 = zeroPairs32(data + i + 64);
        const __m256i p3 = zeroPairs32(data + i + 96);
        if (zeroMask32(_mm256_min_epu8(_mm256_min_epu8(p0, p1), _mm256_min_epu8(p2, p3))) == 0)
            continue;
        const std::uint64_t masks[2] = {zeroMask32(p0) | zeroMask32(p1) << 32, zeroMask32(p2) | zeroMask32(p3) << 32};
        for (int half = 0; half < 2; ++half) {
            for (std::uint64_t pairs = masks[half]; pairs != 0; pairs &= pairs - 1) {
                const int at = i + 64 * half + lowestSetBit64(pairs);
                if (data[at + 2] == 1)
                    return at;
            }
        }
    }
    return -1;
}

const bool kHaveAvx2 = __builtin_cpu_supports("avx2");
#endif

// Offset of the first 00 00 01 in data[from, length), or -1.
int findZeroZeroOne(const std::uint8_t *data, int length, int from)
{
    int i = from;
#if defined(TAVIMO_AVX2_SCAN)
    if (kHaveAvx2) {
        const int found = findZeroZeroOneAvx2(data, length, i);
        if (found >= 0)
            return found;
    }
#endif
#if defined(TAVIMO_ZERO_PAIRS64)
    // A pair at the block's last byte is seen through the extra byte read; its 01 two bytes on.
    for (; i + 66 <= length; i += 64) {
        for (std::uint64_t pairs = zeroPairs64(data + i); pairs != 0; pairs &= pairs - 1) {
            const int at = i + lowestSetBit64(pairs);
            if (data[at + 2] == 1)
                return at;
        }
    }
#endif
    for (; i + 3 <= length; ++i) {
        if (data[i + 2] == 1 && data[i + 1] == 0 && data[i] == 0)
            return i;
    }
    return -1;
}

// The first Annex-B start code in data[from, length). A 4-byte code only counts as one when
// its leading zero is at or after `from`, so it never eats the last byte of a unit.
StartCode findStartCode(const std::uint8_t *data, int length, int from)
{
    const int at = findZeroZeroOne(data, length, from);
    if (at < 0)
        return {length, 0};
    if (at - 1 >= from && data[at - 1] == 0)
        return {at - 1, 4};
    return {at, 3};
}

// Where the unit that begins at `begin` ends. Zero bytes in front of a start code are
// stream padding, not part of the unit; a unit that runs to the payload's end is kept whole.
int unitEnd(const std::uint8_t *data, int begin, const StartCode &next)
{
    int end = next.offset;
    if (next.size != 0) {
        while (end > begin && data[end - 1] == 0)
            --end;
    }
    return end;
}

std::uint8_t *putUnit(std::uint8_t *p, const std::uint8_t *unit, int length)
{
    if (length <= 0)
        return p;
    p += writeUint32BE(p, std::uint32_t(length));
    std::memcpy(p, unit, std::size_t(length));
    return p + length;
}

} // namespace

int writeUint32BE(std::uint8_t *dst, std::uint32_t value)
{
    dst[0] = std::uint8_t(value >> 24);
    dst[1] = std::uint8_t(value >> 16);
    dst[2] = std::uint8_t(value >> 8);
    dst[3] = std::uint8_t(value);
    return 4;
}

bool parseAudioSpecificConfig(const std::uint8_t *config, int length, AudioFormat &format)
{
    static const int kRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                 22050, 16000, 12000, 11025, 8000,  7350};
    if (length < 2)
        return false;
    // 5 bits object type, 4 bits rate index, 4 bits channel configuration.
    const int rateIndex = ((config[0] & 0x07) << 1) | (config[1] >> 7);
    const int channelConfig = (config[1] >> 3) & 0x0F;
    if (rateIndex >= int(sizeof kRates / sizeof kRates[0]) || channelConfig == 0 || channelConfig > 7)
        return false;
    format.sampleRate = kRates[rateIndex];
    format.channels = channelConfig == 7 ? 8 : channelConfig;
    return true;
}

int writeFlvHeader(std::uint8_t *buf, bool audio)
{
    static const std::uint8_t header[kFileHeaderSize] = {'F', 'L', 'V', 0x01, 0x01, 0x00, 0x00, 0x00, 0x09};
    std::memcpy(buf, header, sizeof header);
    if (audio)
        buf[4] = 0x05; // video and audio present
    return kFileHeaderSize;
}

int writeMetaData(std::uint8_t *body, double width, double height, double videodatarate, double framerate,
                  const AudioFormat *audio)
{
    std::uint8_t *p = body;
    *p++ = 0x02; // string marker
    p = putAmfKey(p, "onMetaData");
    *p++ = 0x08; // ECMA array marker
    p += writeUint32BE(p, audio ? 8 : 4);
    p = putAmfNumber(p, "width", width);
    p = putAmfNumber(p, "height", height);
    p = putAmfNumber(p, "videodatarate", videodatarate);
    p = putAmfNumber(p, "framerate", framerate);
    if (audio) {
        p = putAmfNumber(p, "audiocodecid", 10);
        p = putAmfNumber(p, "audiosamplerate", audio->sampleRate);
        p = putAmfNumber(p, "audiosamplesize", 16);
        p = putAmfKey(p, "stereo");
        *p++ = 0x01; // boolean marker
        *p++ = audio->channels == 2 ? 1 : 0;
    }
    p = put24(p, 0x000009); // object end
    return int(p - body);
}

int writeScriptTag(std::uint8_t *buf, const std::uint8_t *body, int bodyLength, std::uint32_t timestamp)
{
    writeTagHeader(buf, ScriptTag, std::uint32_t(bodyLength), timestamp);
    std::memmove(buf + kTagHeaderSize, body, std::size_t(bodyLength));
    return kTagHeaderSize + bodyLength;
}

int writeAvcConfig(std::uint8_t *buf, const std::uint8_t *packet, int length, std::uint32_t timestamp,
                   ParameterSets &store)
{
    const int first = findStartCode4(packet, length, 0);
    if (first < 0)
        return -1;
    const int second = findStartCode4(packet, length, first + 4);
    if (second < 0)
        return -1;
    const int spsLength = second - first - 4;
    const int ppsLength = length - second - 4;
    // The record copies the profile and level from SPS bytes 1 to 3.
    if (spsLength < 4 || spsLength > kMaxParameterSetSize || ppsLength < 1 || ppsLength > kMaxParameterSetSize)
        return -1;
    const std::uint8_t *sps = packet + first + 4;
    // A reader that stops probing after the first frames takes the frame rate from here.
    const int timed = spstiming::addTiming(sps, spsLength, spstiming::Timing(), store.sps, kMaxParameterSetSize);
    if (timed == 0)
        std::memcpy(store.sps, sps, std::size_t(spsLength));
    store.spsLength = timed > 0 ? timed : spsLength;
    std::memcpy(store.pps, packet + second + 4, std::size_t(ppsLength));
    store.ppsLength = ppsLength;
    store.prepend = true;

    writeTagHeader(buf, VideoTag, std::uint32_t(16 + store.spsLength + ppsLength), timestamp);
    std::uint8_t *p = buf + kTagHeaderSize;
    *p++ = 0x17; // key frame, AVC
    *p++ = 0x00; // sequence header
    p = put24(p, 0);
    *p++ = 0x01; // configuration version
    *p++ = store.sps[1];
    *p++ = store.sps[2];
    *p++ = store.sps[3];
    *p++ = 0xFF; // 4-byte NAL lengths
    *p++ = 0xE1; // one SPS
    p = put16(p, std::uint32_t(store.spsLength));
    std::memcpy(p, store.sps, std::size_t(store.spsLength));
    p += store.spsLength;
    *p++ = 0x01; // one PPS
    p = put16(p, std::uint32_t(ppsLength));
    std::memcpy(p, store.pps, std::size_t(ppsLength));
    p += ppsLength;
    return int(p - buf);
}

bool nextNalUnit(const std::uint8_t *payload, int length, NalScan &scan, NalUnit &unit)
{
    while (scan.next >= 0) {
        const int begin = scan.next;
        const StartCode code = findStartCode(payload, length, begin);
        const int end = unitEnd(payload, begin, code);
        scan.next = code.size != 0 ? code.offset + code.size : -1;
        if (end > begin) {
            unit = {begin, end - begin};
            return true;
        }
    }
    return false;
}

int writeVideoTagStart(std::uint8_t *buf, bool keyFrame, std::uint32_t timestamp, std::uint32_t dataSize)
{
    writeTagHeader(buf, VideoTag, dataSize, timestamp);
    std::uint8_t *p = buf + kTagHeaderSize;
    *p++ = keyFrame ? 0x17 : 0x27;
    *p++ = 0x01; // NAL units
    put24(p, 0);
    return kVideoTagStartSize;
}

int writeVideoTag(std::uint8_t *buf, bool keyFrame, std::uint32_t timestamp, const std::uint8_t *payload, int length,
                  ParameterSets &store)
{
    std::uint8_t *p = buf + kVideoTagStartSize;
    if (keyFrame && store.prepend) {
        store.prepend = false;
        p = putUnit(p, store.sps, store.spsLength);
        p = putUnit(p, store.pps, store.ppsLength);
    }
    NalScan scan;
    NalUnit unit;
    while (nextNalUnit(payload, length, scan, unit))
        p = putUnit(p, payload + unit.offset, unit.length);
    const int tagLength = int(p - buf);
    writeVideoTagStart(buf, keyFrame, timestamp, std::uint32_t(tagLength - kTagHeaderSize));
    return tagLength;
}

int writeEndTag(std::uint8_t *buf, std::uint32_t timestamp)
{
    writeTagHeader(buf, VideoTag, 5, timestamp);
    static const std::uint8_t body[5] = {0x27, 0x02, 0x00, 0x00, 0x00};
    std::memcpy(buf + kTagHeaderSize, body, sizeof body);
    return kEndTagSize;
}

namespace {

// SoundFormat 10 (AAC); the rate, size and type bits are fixed for AAC: 44 kHz, 16 bit, stereo.
constexpr std::uint8_t kAacFlags = 0xAF;

int writeAacTag(std::uint8_t *buf, std::uint8_t packetType, const std::uint8_t *data, int length,
                std::uint32_t timestamp)
{
    writeTagHeader(buf, AudioTag, std::uint32_t(kAacTagHeaderSize + length), timestamp);
    buf[kTagHeaderSize] = kAacFlags;
    buf[kTagHeaderSize + 1] = packetType;
    std::memcpy(buf + kTagHeaderSize + kAacTagHeaderSize, data, std::size_t(length));
    return kTagHeaderSize + kAacTagHeaderSize + length;
}

} // namespace

int writeAacConfig(std::uint8_t *buf, const std::uint8_t *config, int length, std::uint32_t timestamp)
{
    return writeAacTag(buf, 0, config, length, timestamp);
}

int writeAacFrame(std::uint8_t *buf, const std::uint8_t *frame, int length, std::uint32_t timestamp)
{
    return writeAacTag(buf, 1, frame, length, timestamp);
}

} // namespace flv
