// The lock is flock() on a file in the user's runtime folder; the kernel releases it when
// the process dies, so a crashed copy never blocks the next start.
#include "platform/instancelock.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

namespace {
std::string lockPath(const std::string &name)
{
    if (const char *runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        return std::string(runtime) + "/" + name + ".lock";
    // /tmp is shared between users: keep one lock per user.
    return "/tmp/" + name + "-" + std::to_string(getuid()) + ".lock";
}
} // namespace

InstanceLock::InstanceLock(const std::string &name)
{
    fd_ = ::open(lockPath(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0)
        return; // cannot tell: start as the only copy
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        heldElsewhere_ = (errno == EWOULDBLOCK);
        ::close(fd_);
        fd_ = -1;
    }
}

InstanceLock::~InstanceLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace platform
