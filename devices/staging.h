#pragma once
// What a phone needs before a capture server can start on it: the server file copied to it
// (the copy follows the file: a file that changed since is copied again) and its answer to
// the property query (its own serial keys its code), retried for a while when it fails.
// Pure: DeviceList and ServerLauncher keep the stages and carry the steps out.
#include <QByteArray>

namespace staging {

enum class Status {
    Pending, // the copy is queued or running
    Done,
    Failed,
};

// The copy of the server file on one connection.
struct Stage {
    Status status = Status::Pending;
    // SHA-256 of the file that copy took.
    QByteArray checksum;
};

// Whether the file with `checksum` must be copied (again) before a start: no copy yet, a
// failed one, or one of another file.
bool needsCopy(const Stage *stage, const QByteArray &checksum);

// Whether the phone runs the file with `checksum`.
bool isCopied(const Stage *stage, const QByteArray &checksum);

// A copy of the file with `copied` has ended: the stage it leaves. A result for another file
// than the one last queued changes nothing (a newer copy is on its way).
Stage copyEnded(const Stage &stage, const QByteArray &copied, bool ok);

// The property query: tried again every kNameRetryMs until kNameWindowMs have passed since
// its first try.
constexpr int kNameRetryMs = 1000;
constexpr int kNameWindowMs = 15000;
bool retryNameQuery(qint64 sinceFirstTryMs);

} // namespace staging
