#include "relay/framegate.h"

bool FrameGate::admit(bool keyFrame, std::size_t length, std::size_t queued)
{
    const bool fits = queued + length <= limit_;
    if (dropping_ && keyFrame && fits && drained(queued)) {
        dropping_ = false;
        keyFrameAdmitted_ = true;
        return true;
    }
    if (!dropping_ && fits) {
        keyFrameAdmitted_ = keyFrameAdmitted_ || keyFrame;
        return true;
    }
    if (!dropping_) {
        dropping_ = true;
        asked_ = false;
    }
    ++dropped_;
    return false;
}

bool FrameGate::askForKeyFrame(std::size_t queued)
{
    if (!dropping_ || asked_ || !drained(queued))
        return false;
    asked_ = true;
    return true;
}

void FrameGate::awaitKeyFrame()
{
    dropping_ = true;
    asked_ = true;
}
