// POSIX has no console signals: each name maps to the signal that has the same effect
// (SIGBREAK, which asks a console program to end, to SIGTERM).
#include "platform/consolesignal.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/types.h>

namespace platform {

namespace {
int posixSignal(const std::string &name)
{
    if (name == "SIGINT")
        return SIGINT;
    if (name == "SIGTERM" || name == "SIGBREAK")
        return SIGTERM;
    if (name == "SIGKILL")
        return SIGKILL;
    return 0;
}

SignalOutcome deliver(int signal, const std::string &name, long long pid)
{
    SignalOutcome outcome;
    outcome.via = "kill";
    outcome.command = "kill -" + name + " " + std::to_string(pid);
    // A pid of 0 or below would address a whole process group.
    if (pid <= 0 || signal == 0) {
        outcome.code = EINVAL;
        outcome.reason = std::strerror(EINVAL);
        return outcome;
    }
    if (::kill(static_cast<pid_t>(pid), signal) != 0) {
        outcome.code = errno;
        outcome.reason = std::strerror(errno);
        return outcome;
    }
    outcome.delivered = true;
    return outcome;
}
} // namespace

bool knownConsoleSignal(const std::string &name)
{
    return posixSignal(name) != 0;
}

SignalOutcome interruptProcess(long long pid)
{
    return deliver(SIGINT, "SIGINT", pid);
}

SignalOutcome sendConsoleSignal(const std::string &name, long long pid)
{
    return deliver(posixSignal(name), name, pid);
}

} // namespace platform
