/*
 * Strips the escape bytes from an SPS payload once, then decodes fields from the plain bits with a
 * cursor that only moves forward. The constructor fixes where the fields end; bit() checks that
 * end and advances, and the other readers are built on it. Failure is sticky, so a walk can read
 * on and test it at the end. readToVuiFlag() does not rewind, so it has to come first on a fresh
 * instance.
 */
#include "relay/spsreader.h"

namespace {

// These profiles carry chroma, bit depth and scaling fields that the others omit; a wrong answer
// here would shift every later field.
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

} // namespace

SpsReader::SpsReader(const std::uint8_t *payload, int length)
{
    rbsp_.reserve(std::size_t(length > 0 ? length : 0));
    int zeros = 0;
    for (int i = 0; i < length; ++i) {
        // The count restarts after a dropped 3, so 00 00 03 03 keeps its second 3.
        if (zeros >= 2 && payload[i] == 3) {
            zeros = 0;
            continue;
        }
        zeros = payload[i] == 0 ? zeros + 1 : 0;
        rbsp_.push_back(payload[i]);
    }
    // The stop bit is the last set bit; without one there are no fields at all.
    for (std::size_t i = rbsp_.size(); i > 0; --i) {
        const std::uint8_t byte = rbsp_[i - 1];
        if (byte == 0)
            continue;
        int low = 0;
        while (!((byte >> low) & 1))
            ++low;
        // Bit positions count from each byte's top bit: a last byte of 0x80 at index 4 gives low =
        // 7 and stop_ = 32.
        stop_ = (i - 1) * 8 + std::size_t(7 - low);
        break;
    }
}

std::uint32_t SpsReader::bit()
{
    if (pos_ >= stop_) {
        failed_ = true;
        return 0;
    }
    const std::uint32_t value = (rbsp_[pos_ / 8] >> (7 - pos_ % 8)) & 1;
    ++pos_;
    return value;
}

std::uint32_t SpsReader::bits(int count)
{
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 1) | bit();
    return value;
}

std::uint32_t SpsReader::ue()
{
    int zeros = 0;
    while (bit() == 0) {
        // The limit of 31 keeps the shift below within 32 bits, and failed_ ends the loop once
        // bit() can only return 0.
        if (failed_ || ++zeros > 31) {
            failed_ = true;
            return 0;
        }
    }
    // For 00101, two zeros give 3 + bits(2) = 3 + 1 = 4.
    return zeros == 0 ? 0 : ((std::uint32_t(1) << zeros) - 1 + bits(zeros));
}

std::int32_t SpsReader::se()
{
    const std::uint32_t code = ue();
    // Codes 1, 2, 3, 4 become 1, -1, 2, -2.
    return (code & 1) ? std::int32_t((code + 1) / 2) : -std::int32_t(code / 2);
}

void SpsReader::skipScalingList(int size)
{
    std::int32_t last = 8;
    std::int32_t next = 8;
    for (int j = 0; j < size && !failed_; ++j) {
        // Once next is 0 the remaining entries repeat last and take no bits from the stream.
        if (next != 0) {
            const std::int32_t delta = se();
            if (delta < -128 || delta > 127) {
                failed_ = true; // delta_scale is a signed byte
                return;
            }
            // Adding 256 keeps the remainder non-negative: last 8 with delta -10 gives 254.
            next = (last + delta + 256) % 256;
        }
        last = next == 0 ? last : next;
    }
}

bool SpsReader::readToVuiFlag()
{
    fields_ = Fields();
    fields_.profile = bits(8);
    bits(16); // constraint flags, level
    ue();     // seq_parameter_set_id
    if (highProfile(fields_.profile)) {
        fields_.chromaFormat = ue();
        if (fields_.chromaFormat > 3)
            return false;
        if (fields_.chromaFormat == 3)
            fields_.separateColourPlanes = bit() != 0;
        ue(); // bit_depth_luma_minus8
        ue(); // bit_depth_chroma_minus8
        bit(); // qpprime_y_zero_transform_bypass_flag
        if (bit()) { // seq_scaling_matrix_present_flag
            const int lists = fields_.chromaFormat == 3 ? 12 : 8;
            for (int i = 0; i < lists && !failed_; ++i) {
                if (bit())
                    skipScalingList(i < 6 ? 16 : 64);
            }
        }
    }
    ue(); // log2_max_frame_num_minus4
    const std::uint32_t pocType = ue();
    if (pocType == 0) {
        ue(); // log2_max_pic_order_cnt_lsb_minus4
    } else if (pocType == 1) {
        bit();
        se();
        se();
        const std::uint32_t cycle = ue();
        if (cycle > 255)
            return false;
        for (std::uint32_t i = 0; i < cycle && !failed_; ++i)
            se();
    } else if (pocType > 2) {
        return false;
    }
    ue();  // max_num_ref_frames
    bit(); // gaps_in_frame_num_value_allowed_flag
    // Sizes are stored minus one: a coded 119 means 120 macroblocks, 1920 luma samples before
    // cropping.
    fields_.widthMbs = ue() + 1;
    fields_.heightMapUnits = ue() + 1;
    fields_.frameMbsOnly = bit() != 0;
    if (!fields_.frameMbsOnly)
        bit(); // mb_adaptive_frame_field_flag
    bit();     // direct_8x8_inference_flag
    if (bit()) {
        fields_.cropLeft = ue();
        fields_.cropRight = ue();
        fields_.cropTop = ue();
        fields_.cropBottom = ue();
    }
    return !failed_;
}
