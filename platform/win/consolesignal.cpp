// A console signal reaches another process's console only from inside that console, so
// the outside tools windows-kill / windows-killx64 deliver it; they are found by the
// system's program search, the program's folder first.
#include "platform/consolesignal.h"

#include <windows.h>

namespace platform {

namespace {
std::string describe(UINT code)
{
    switch (code) {
    case 0:
        return "Error: system resource limited";
    case ERROR_FILE_NOT_FOUND:
        return "Error: ERROR_FILE_NOT_FOUND";
    case ERROR_PATH_NOT_FOUND:
        return "Error: ERROR_PATH_NOT_FOUND";
    case ERROR_BAD_FORMAT:
        return "Error: ERROR_BAD_FORMAT";
    default:
        return "Error: Unknow Error";
    }
}

SignalOutcome run(const std::string &command)
{
    SignalOutcome outcome;
    outcome.via = "WinExec";
    outcome.command = command;
    const UINT result = WinExec(command.c_str(), SW_HIDE);
    outcome.delivered = result >= 32;
    if (!outcome.delivered) {
        outcome.code = result;
        outcome.reason = describe(result);
    }
    return outcome;
}
} // namespace

bool knownConsoleSignal(const std::string &name)
{
    return name == "SIGINT" || name == "SIGTERM" || name == "SIGBREAK" || name == "SIGKILL";
}

SignalOutcome interruptProcess(long long pid)
{
    return run("windows-killx64 -SIGINT " + std::to_string(pid));
}

SignalOutcome sendConsoleSignal(const std::string &name, long long pid)
{
    if (!knownConsoleSignal(name)) {
        SignalOutcome refused;
        refused.via = "WinExec";
        refused.command = "windows-kill -" + name;
        refused.reason = "Error: Unknow Error";
        return refused;
    }
    return run("windows-kill -" + name + " " + std::to_string(pid));
}

} // namespace platform
