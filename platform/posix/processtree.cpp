#include "platform/processtree.h"

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace platform {

void leadOwnProcessGroup() { setpgid(0, 0); }

void endProcessTree(long long pid)
{
    if (pid <= 0)
        return;
    // The group the child leads holds what it started, unless one of those left it on purpose
    // (a daemon such as the adb server, which must outlive the script).
    ::kill(-static_cast<pid_t>(pid), SIGKILL);
}

} // namespace platform
