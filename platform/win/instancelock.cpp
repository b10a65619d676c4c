// A named mutex: its existence is the sign that another copy runs. It is never waited on
// or owned; the handle is only kept open for the life of the process.
#include "platform/instancelock.h"

#include <windows.h>

namespace platform {

InstanceLock::InstanceLock(const std::string &name)
{
    HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_ACCESS_DENIED) {
        if (mutex)
            CloseHandle(mutex);
        heldElsewhere_ = true;
        return;
    }
    handle_ = mutex; // may be null for another reason: start-up goes on
}

InstanceLock::~InstanceLock()
{
    if (handle_)
        CloseHandle(static_cast<HANDLE>(handle_));
}

} // namespace platform
