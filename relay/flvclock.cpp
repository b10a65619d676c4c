/*
 * Turns presentation times into tag times, with one origin shared by both kinds.
 */
#include "relay/flvclock.h"

std::uint32_t FlvClock::stamp(Kind kind, std::uint64_t ptsUs)
{
    if (!started_) {
        started_ = true;
        originUs_ = ptsUs;
    }
    const std::uint64_t sinceOrigin = ptsUs > originUs_ ? ptsUs - originUs_ : 0;
    // 400 ms gives 200, 600 gives 300 and 1000 gives 700: the branches meet at kLeadInUs without a
    // jump.
    const std::uint64_t timeUs = sinceOrigin < kLeadInUs ? sinceOrigin / 2 : sinceOrigin - kLeadInUs / 2;
    std::uint32_t ms = std::uint32_t(timeUs / 1000);
    if (ms < last_[kind])
        ms = last_[kind];
    last_[kind] = ms;
    return ms;
}

void FlvClock::restart()
{
    started_ = false;
    originUs_ = 0;
    last_[Video] = 0;
    last_[Audio] = 0;
}
