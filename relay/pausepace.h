#pragma once
// How far a relay reads the phone ahead of a broadcaster that has paused: as far as the
// stream's own clock (the frames' presentation times) has run since the broadcaster last took
// bytes, and a margin. A phone sends in real time, so in a real pause every frame is read as it
// comes and none waits in the phone; a source that sends faster than its clock (a benchmark,
// a backlog) is held back, so the queue holds what the pause needs at the stream's own rate.
// Plain C++, one thread; times in microseconds.
#include <cstdint>

class PausePace
{
public:
    // The broadcaster took bytes: the stream read from here on counts.
    void restart() { streamRun_ = 0; }
    // A frame of this presentation time has been read from the phone.
    void frameRead(std::uint64_t pts);
    // Whether the phone may be read on, `sinceProgress` after the broadcaster last took bytes.
    bool mayRead(std::int64_t sinceProgress) const { return streamRun_ <= sinceProgress + kMargin; }

    // Covers a phone's bursts (frames sent late, then together).
    static constexpr std::int64_t kMargin = 250000;
    // A step of the stream's clock counts as at most this much: a jump forward (an encoder
    // restarted) must not hold the phone back; a phone sends a frame at least every 100 ms.
    static constexpr std::int64_t kLongestStep = 100000;

private:
    std::int64_t streamRun_ = 0;
    std::uint64_t lastPts_ = 0;
    bool havePts_ = false;
};
