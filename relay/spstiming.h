#pragma once
// Timing information for an H.264 sequence parameter set that has none. A reader that ends
// its probe after a frame or two takes the stream's nominal frame rate from the SPS's VUI
// timing fields; a phone's encoder often leaves them out. Only those fields are added (and,
// when the SPS has no VUI at all, a VUI holding nothing else); every other bit stays as it
// was, so the pictures decode exactly as before. Pure functions over buffers.
#include <cstdint>

namespace spstiming {

struct Timing
{
    std::uint32_t unitsInTick = 1;
    std::uint32_t timeScale = 120; // a frame is two ticks: 60 frames a second
    bool fixedFrameRate = false;
};

// The most bytes addTiming() adds: 1 + 4 + 65 + 4 bits, rounded up, and an emulation
// prevention byte for every two of the new bytes.
constexpr int kMaxGrowth = 16;

// Writes into `out` the SPS NAL unit `nal` (header byte first, emulation prevention as on the
// wire) with `timing` added, and returns its length. Returns 0, writing nothing, when the SPS
// already carries timing, cannot be read to its VUI timing flag, or the result would not fit
// `capacity` or grow by more than kMaxGrowth: the caller then keeps the SPS as it is.
int addTiming(const std::uint8_t *nal, int length, const Timing &timing, std::uint8_t *out, int capacity);

} // namespace spstiming
