#include "relay/pausepace.h"

#include <algorithm>

void PausePace::frameRead(std::uint64_t pts)
{
    // A clock that went back (a new encoding session, a looped clip) adds nothing.
    if (havePts_ && pts > lastPts_)
        streamRun_ += std::min<std::int64_t>(std::int64_t(pts - lastPts_), kLongestStep);
    lastPts_ = pts;
    havePts_ = true;
}
