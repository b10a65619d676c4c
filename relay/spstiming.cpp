#include "relay/spstiming.h"

#include <cstring>
#include <vector>

namespace spstiming {

namespace {

constexpr int kSpsNalType = 7;

// Reads bits of the RBSP up to (not including) its stop bit; past that, `failed` is set and
// zeros are read.
class BitReader
{
public:
    BitReader(const std::vector<std::uint8_t> &data, std::size_t bits) : data_(data), bits_(bits) {}

    std::uint32_t bit()
    {
        if (pos_ >= bits_) {
            failed_ = true;
            return 0;
        }
        const std::uint32_t value = (data_[pos_ / 8] >> (7 - pos_ % 8)) & 1;
        ++pos_;
        return value;
    }

    std::uint32_t bits(int count)
    {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i)
            value = (value << 1) | bit();
        return value;
    }

    // Exp-Golomb; values past 32 bits cannot occur in an SPS and fail the read.
    std::uint32_t ue()
    {
        int zeros = 0;
        while (bit() == 0) {
            if (failed_ || ++zeros > 31) {
                failed_ = true;
                return 0;
            }
        }
        return zeros == 0 ? 0 : ((std::uint32_t(1) << zeros) - 1 + bits(zeros));
    }

    std::int32_t se()
    {
        const std::uint32_t code = ue();
        return (code & 1) ? std::int32_t((code + 1) / 2) : -std::int32_t(code / 2);
    }

    std::size_t pos() const { return pos_; }
    bool failed() const { return failed_; }

private:
    const std::vector<std::uint8_t> &data_;
    const std::size_t bits_;
    std::size_t pos_ = 0;
    bool failed_ = false;
};

class BitWriter
{
public:
    void bit(std::uint32_t value)
    {
        if (count_ % 8 == 0)
            data_.push_back(0);
        if (value & 1)
            data_.back() |= std::uint8_t(0x80 >> (count_ % 8));
        ++count_;
    }

    void bits(std::uint32_t value, int count)
    {
        for (int i = count - 1; i >= 0; --i)
            bit(value >> i);
    }

    // The stop bit and the zeros that align the RBSP to a byte.
    void finish()
    {
        bit(1);
        while (count_ % 8 != 0)
            bit(0);
    }

    const std::vector<std::uint8_t> &data() const { return data_; }

private:
    std::vector<std::uint8_t> data_;
    std::size_t count_ = 0;
};

// The NAL unit's payload without its emulation prevention bytes (00 00 03 -> 00 00).
std::vector<std::uint8_t> unescape(const std::uint8_t *payload, int length)
{
    std::vector<std::uint8_t> rbsp;
    rbsp.reserve(std::size_t(length));
    int zeros = 0;
    for (int i = 0; i < length; ++i) {
        if (zeros >= 2 && payload[i] == 3) {
            zeros = 0;
            continue;
        }
        zeros = payload[i] == 0 ? zeros + 1 : 0;
        rbsp.push_back(payload[i]);
    }
    return rbsp;
}

// Where the stop bit is: the last set bit of the RBSP; 0 when there is none.
std::size_t stopBit(const std::vector<std::uint8_t> &rbsp)
{
    for (std::size_t i = rbsp.size(); i > 0; --i) {
        const std::uint8_t byte = rbsp[i - 1];
        if (byte == 0)
            continue;
        int low = 0;
        while (!((byte >> low) & 1))
            ++low;
        return (i - 1) * 8 + std::size_t(7 - low);
    }
    return 0;
}

bool highProfile(std::uint32_t profile)
{
    switch (profile) {
    case 100: case 110: case 122: case 244: case 44: case 83: case 86: case 118: case 128: case 138: case 139:
    case 134: case 135:
        return true;
    default:
        return false;
    }
}

void skipScalingList(BitReader &in, int size)
{
    std::int32_t last = 8;
    std::int32_t next = 8;
    for (int j = 0; j < size && !in.failed(); ++j) {
        if (next != 0) {
            next = (last + in.se() + 256) % 256;
            // A next scale of 0 on the first entry means the default list: nothing more is coded.
            if (next == 0 && j == 0)
                return;
        }
        last = next == 0 ? last : next;
    }
}

// Reads the SPS up to its vui_parameters_present_flag; false when it cannot be read.
bool skipToVuiFlag(BitReader &in)
{
    const std::uint32_t profile = in.bits(8);
    in.bits(16); // constraint flags, level
    in.ue();     // seq_parameter_set_id
    if (highProfile(profile)) {
        const std::uint32_t chromaFormat = in.ue();
        if (chromaFormat > 3)
            return false;
        if (chromaFormat == 3)
            in.bit(); // separate_colour_plane_flag
        in.ue();      // bit depths
        in.ue();
        in.bit(); // qpprime_y_zero_transform_bypass_flag
        if (in.bit()) {
            const int lists = chromaFormat == 3 ? 12 : 8;
            for (int i = 0; i < lists && !in.failed(); ++i) {
                if (in.bit())
                    skipScalingList(in, i < 6 ? 16 : 64);
            }
        }
    }
    in.ue(); // log2_max_frame_num_minus4
    const std::uint32_t pocType = in.ue();
    if (pocType == 0) {
        in.ue();
    } else if (pocType == 1) {
        in.bit();
        in.se();
        in.se();
        const std::uint32_t cycle = in.ue();
        if (cycle > 255)
            return false;
        for (std::uint32_t i = 0; i < cycle && !in.failed(); ++i)
            in.se();
    } else if (pocType > 2) {
        return false;
    }
    in.ue();  // max_num_ref_frames
    in.bit(); // gaps_in_frame_num_value_allowed_flag
    in.ue();  // pic_width_in_mbs_minus1
    in.ue();  // pic_height_in_map_units_minus1
    if (!in.bit())
        in.bit(); // mb_adaptive_frame_field_flag
    in.bit();     // direct_8x8_inference_flag
    if (in.bit()) {
        for (int i = 0; i < 4; ++i)
            in.ue(); // frame cropping offsets
    }
    return !in.failed();
}

// Reads the VUI up to its timing_info_present_flag.
bool skipToTimingFlag(BitReader &in)
{
    constexpr std::uint32_t kExtendedSar = 255;
    if (in.bit() && in.bits(8) == kExtendedSar)
        in.bits(32); // sar_width, sar_height
    if (in.bit())
        in.bit(); // overscan_appropriate_flag
    if (in.bit()) {
        in.bits(4); // video_format, video_full_range_flag
        if (in.bit())
            in.bits(24); // colour primaries, transfer, matrix
    }
    if (in.bit()) {
        in.ue(); // chroma sample locations
        in.ue();
    }
    return !in.failed();
}

void copyBits(const std::vector<std::uint8_t> &rbsp, std::size_t from, std::size_t to, BitWriter &out)
{
    for (std::size_t i = from; i < to; ++i)
        out.bit(rbsp[i / 8] >> (7 - i % 8));
}

} // namespace

int addTiming(const std::uint8_t *nal, int length, const Timing &timing, std::uint8_t *out, int capacity)
{
    if (length < 2 || (nal[0] & 0x1F) != kSpsNalType)
        return 0;
    const std::vector<std::uint8_t> rbsp = unescape(nal + 1, length - 1);
    const std::size_t stop = stopBit(rbsp);
    BitReader in(rbsp, stop);
    if (!skipToVuiFlag(in))
        return 0;
    const std::size_t vuiFlag = in.pos();
    const bool hasVui = in.bit() != 0;
    BitWriter rewritten;
    copyBits(rbsp, 0, vuiFlag, rewritten);
    rewritten.bit(1);
    std::size_t rest = vuiFlag + 1;
    if (hasVui) {
        if (!skipToTimingFlag(in))
            return 0;
        const std::size_t timingFlag = in.pos();
        if (in.bit() || in.failed())
            return 0; // timed already, or cut short
        copyBits(rbsp, rest, timingFlag, rewritten);
        rest = timingFlag + 1;
    } else {
        if (stop != rest)
            return 0; // bits behind a missing VUI: not an SPS this code understands
        rewritten.bits(0, 4); // no aspect ratio, overscan, signal type, chroma location
    }
    rewritten.bit(1);
    rewritten.bits(timing.unitsInTick, 32);
    rewritten.bits(timing.timeScale, 32);
    rewritten.bit(timing.fixedFrameRate ? 1 : 0);
    if (!hasVui)
        rewritten.bits(0, 4); // no HRD parameters, picture structure or bitstream restriction
    copyBits(rbsp, rest, stop, rewritten);
    rewritten.finish();

    // Back to the wire: the header byte, then the RBSP with emulation prevention.
    std::vector<std::uint8_t> wire{nal[0]};
    int zeros = 0;
    for (const std::uint8_t byte : rewritten.data()) {
        if (zeros >= 2 && byte <= 3) {
            wire.push_back(3);
            zeros = 0;
        }
        wire.push_back(byte);
        zeros = byte == 0 ? zeros + 1 : 0;
    }
    if (int(wire.size()) > capacity)
        return 0;
    std::memcpy(out, wire.data(), wire.size());
    return int(wire.size());
}

} // namespace spstiming
