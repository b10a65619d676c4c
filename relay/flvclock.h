#pragma once
// Tag times for a stream with sound: milliseconds from the presentation time of the first
// packet a broadcaster receives, on the phone's one clock for picture and sound, so that a
// demuxer places both alike and paces them as the phone captured them. Within a kind a time
// never goes back (a demuxer takes a step back as a jump); a packet older than the origin
// gets 0. Each broadcaster starts its own origin (restart()). Plain C++, one thread.
//
// The first kLeadInUs of each broadcaster's stream run at half speed. A broadcaster's media
// source probes the first packets before it plays any, then plays at the times' pace from
// the first one, so what it held while probing would stay behind as lasting delay (OBS 29:
// 130 to 330 ms). Played at their halved times, the held packets go out faster than they
// came, and up to kLeadInUs / 2 of that backlog is caught up; picture and sound keep one
// clock throughout, so they stay in step.
#include <cstdint>

class FlvClock
{
public:
    enum Kind { Video = 0, Audio = 1 };
    static constexpr std::uint64_t kLeadInUs = 600000;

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
