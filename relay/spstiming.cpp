#include "relay/spstiming.h"

#include "relay/spsreader.h"

#include <cstring>
#include <vector>

namespace spstiming {

namespace {

constexpr int kSpsNalType = 7;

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

    void copy(const std::vector<std::uint8_t> &from, std::size_t begin, std::size_t end)
    {
        for (std::size_t i = begin; i < end; ++i)
            bit(from[i / 8] >> (7 - i % 8));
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

// Reads the VUI up to its timing_info_present_flag.
bool skipToTimingFlag(SpsReader &in)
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

} // namespace

int addTiming(const std::uint8_t *nal, int length, const Timing &timing, std::uint8_t *out, int capacity)
{
    if (length < 2 || (nal[0] & 0x1F) != kSpsNalType)
        return 0;
    SpsReader in(nal + 1, length - 1);
    if (!in.readToVuiFlag())
        return 0;
    const std::vector<std::uint8_t> &rbsp = in.rbsp();
    const std::size_t vuiFlag = in.pos();
    const bool hasVui = in.bit() != 0;
    BitWriter rewritten;
    rewritten.copy(rbsp, 0, vuiFlag);
    rewritten.bit(1);
    std::size_t rest = vuiFlag + 1;
    if (hasVui) {
        if (!skipToTimingFlag(in))
            return 0;
        const std::size_t timingFlag = in.pos();
        if (in.bit() || in.failed())
            return 0; // timed already, or cut short
        rewritten.copy(rbsp, rest, timingFlag);
        rest = timingFlag + 1;
    } else {
        if (in.stopBit() != rest)
            return 0; // bits behind a missing VUI: not an SPS this code understands
        rewritten.bits(0, 4); // no aspect ratio, overscan, signal type, chroma location
    }
    rewritten.bit(1);
    rewritten.bits(timing.unitsInTick, 32);
    rewritten.bits(timing.timeScale, 32);
    rewritten.bit(timing.fixedFrameRate ? 1 : 0);
    if (!hasVui)
        rewritten.bits(0, 4); // no HRD parameters, picture structure or bitstream restriction
    rewritten.copy(rbsp, rest, in.stopBit());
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
    // More growth only comes from zero runs the input left unescaped: no valid SPS.
    if (int(wire.size()) > capacity || int(wire.size()) > length + kMaxGrowth)
        return 0;
    std::memcpy(out, wire.data(), wire.size());
    return int(wire.size());
}

} // namespace spstiming
