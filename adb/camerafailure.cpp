#include "adb/camerafailure.h"

#include <QRegularExpression>

CameraFailure::Kind CameraFailure::read(const QString &serverOutput, bool codecHeader)
{
    // The server's own lines only ("[server] LEVEL: ..."), or the exception line of its stack
    // trace; each text as the 3.0.2 server words it.
    static const struct
    {
        const char *pattern;
        Kind kind;
    } known[] = {
        {"^\\[server\\] ERROR: Camera mirroring is not supported before Android 12\\s*$", NEEDS_ANDROID_12},
        {"^\\[server\\] ERROR: Camera with id \\S+ not found\\s*$", ID_NOT_FOUND},
        {"^java\\.io\\.IOException: Could not select camera size\\s*$", NO_SIZE},
        {"^\\[server\\] WARN: Camera disconnected\\s*$", DISCONNECTED},
    };
    const QStringList lines = serverOutput.split(QLatin1Char('\n'));
    for (const auto &entry : known) {
        const QRegularExpression pattern(QLatin1String(entry.pattern));
        for (const QString &line : lines) {
            if (pattern.match(line).hasMatch())
                return entry.kind;
        }
    }
    return codecHeader ? NONE : FACING_MISSING;
}
