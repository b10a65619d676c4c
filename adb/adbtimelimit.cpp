#include "adb/adbtimelimit.h"

namespace adbtimelimit {

int forArgs(const QStringList &args)
{
    if (args.isEmpty())
        return QueryMs;
    const QString &command = args.first();
    // A server that only lists and ends is a query; one that streams runs as long as it streams.
    if (command == QLatin1String("shell") && args.contains(QLatin1String("com.genymobile.scrcpy.Server"))
        && !args.contains(QLatin1String("list_cameras=true")))
        return None;
    if (command == QLatin1String("push") || command == QLatin1String("pull")
        || command == QLatin1String("install"))
        return TransferMs;
    if (command == QLatin1String("devices") || command == QLatin1String("connect")
        || command == QLatin1String("start-server"))
        return ServerMs;
    return QueryMs;
}

} // namespace adbtimelimit
