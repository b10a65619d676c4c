/*
 * Decides by status and checksum whether a copy is needed or finished. A Pending copy of the same
 * file is neither, so callers wait for it.
 */
#include "devices/staging.h"

namespace staging {

bool needsCopy(const Stage *stage, const QByteArray &checksum)
{
    return !stage || stage->status == Status::Failed || stage->checksum != checksum;
}

bool isCopied(const Stage *stage, const QByteArray &checksum)
{
    return stage && stage->status == Status::Done && stage->checksum == checksum;
}

Stage copyEnded(const Stage &stage, const QByteArray &copied, bool ok)
{
    if (copied != stage.checksum || stage.status != Status::Pending)
        return stage;
    return Stage{ok ? Status::Done : Status::Failed, stage.checksum};
}

// After 14000 ms another try still fits (14000 + 1000 = 15000); after 14001 ms it does not.
bool retryNameQuery(qint64 sinceFirstTryMs) { return sinceFirstTryMs + kNameRetryMs <= kNameWindowMs; }

} // namespace staging
