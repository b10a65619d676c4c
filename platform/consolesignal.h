#pragma once
// Console signals for the command runner's children: an interrupt first (the child may
// clean up), named signals on request. On Windows they go through the outside tools
// windows-kill / windows-killx64; elsewhere straight to the process. Plain C++ (no Qt) so
// that the Windows implementation compiles without it.
#include <string>

namespace platform {

struct SignalOutcome
{
    bool delivered = false;
    // For the log of a failure: what was tried ("WinExec" or "kill"), the command or call,
    // the system's code and its meaning.
    std::string via;
    std::string command;
    long long code = 0;
    std::string reason;
};

// The names sendConsoleSignal accepts: "SIGINT", "SIGTERM", "SIGBREAK", "SIGKILL".
bool knownConsoleSignal(const std::string &name);
// The interrupt a console's Ctrl+C gives.
SignalOutcome interruptProcess(long long pid);
// A known signal by name (see knownConsoleSignal; other names are refused undelivered).
SignalOutcome sendConsoleSignal(const std::string &name, long long pid);

} // namespace platform
