#pragma once
// Single-instance check. Holding an InstanceLock marks this process as the running copy of
// the program; the operating system drops the mark when the process ends, however it ends.
// Plain C++ (no Qt) so that the Windows implementation compiles without it.
#include <string>

namespace platform {

class InstanceLock
{
public:
    // Takes the lock named `name`. Never waits: when another process holds it,
    // heldElsewhere() is true and this object holds nothing.
    explicit InstanceLock(const std::string &name);
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    bool heldElsewhere() const { return heldElsewhere_; }

private:
    void *handle_ = nullptr; // the Windows mutex handle
    int fd_ = -1;            // the POSIX lock file
    bool heldElsewhere_ = false;
};

} // namespace platform
