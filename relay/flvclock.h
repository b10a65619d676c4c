#pragma once
// Tag times for a stream with sound: milliseconds from the presentation time of the first
// packet a broadcaster receives, on the phone's one clock for picture and sound, so that a
// demuxer places both alike and paces them as the phone captured them. Within a kind a time
// never goes back (a demuxer takes a step back as a jump); a packet older than the origin
// gets 0. Each broadcaster starts its own origin (restart()). Plain C++, one thread.
#include <cstdint>

class FlvClock
{
public:
    enum Kind { Video = 0, Audio = 1 };

    // The time of a packet with presentation time `ptsUs` (microseconds); the first packet
    // since the start or the last restart() sets the origin.
    std::uint32_t stamp(Kind kind, std::uint64_t ptsUs);
    // The time for a tag without a presentation time of its own (a sequence header): the last
    // one given for its kind.
    std::uint32_t last(Kind kind) const { return last_[kind]; }
    // A new broadcaster: its first packet is time 0 again.
    void restart();

private:
    bool started_ = false;
    std::uint64_t originUs_ = 0;
    std::uint32_t last_[2] = {0, 0};
};
