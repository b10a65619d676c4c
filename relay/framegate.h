#pragma once
// Which frames a relay queues for a broadcaster that has stopped reading. Up to the limit every
// frame is kept, so a pause costs nothing but delay; past it frames are dropped until the queue
// has drained to half, and the stream then resumes at a key frame (the frames after a gap
// cannot be decoded before one). Once per gap it says when to ask the phone for a key frame,
// so the resume need not wait for the encoder's next one. It also knows whether the broadcaster
// has a picture it can decode, which its sound waits for. Plain C++, one thread.
#include <cstddef>
#include <cstdint>

class FrameGate
{
public:
    explicit FrameGate(std::size_t limit) : limit_(limit) {}

    // Whether a frame tag of at most `length` bytes may be queued behind `queued` bytes.
    bool admit(bool keyFrame, std::size_t length, std::size_t queued);
    // True once per gap, as soon as the queue has drained far enough for a key frame.
    bool askForKeyFrame(std::size_t queued);
    // Starts a gap whose key frame has been asked for already: a broadcaster that joins a
    // running stream can decode nothing before one.
    void awaitKeyFrame();

    bool dropping() const { return dropping_; }
    // Whether the frames let through can be decoded: a key frame has been admitted, and no gap
    // has begun since.
    bool decoding() const { return keyFrameAdmitted_ && !dropping_; }
    std::uint64_t droppedFrames() const { return dropped_; }
    std::size_t limit() const { return limit_; }

private:
    bool drained(std::size_t queued) const { return queued <= limit_ / 2; }

    const std::size_t limit_;
    bool dropping_ = false;
    bool asked_ = false;
    bool keyFrameAdmitted_ = false;
    std::uint64_t dropped_ = 0;
};
