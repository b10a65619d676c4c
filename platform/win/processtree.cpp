/*
 * Ends a process tree from a single snapshot of the process list, following parent ids and
 * terminating descendants before their parent.
 */
#include "platform/processtree.h"

#include <windows.h>
#include <tlhelp32.h>

#include <vector>

namespace platform {

void leadOwnProcessGroup() {}

namespace {
void endWithDescendants(DWORD pid, const std::vector<PROCESSENTRY32W> &all)
{
    for (const PROCESSENTRY32W &entry : all) {
        // An entry naming itself as its parent would recurse without end, hence the second test.
        if (entry.th32ParentProcessID == pid && entry.th32ProcessID != pid)
            endWithDescendants(entry.th32ProcessID, all);
    }
    if (HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, pid)) {
        TerminateProcess(process, 1);
        CloseHandle(process);
    }
}
} // namespace

void endProcessTree(long long pid)
{
    if (pid <= 0)
        return;
    // If the snapshot fails the list stays empty, and only `pid` itself is ended.
    std::vector<PROCESSENTRY32W> all;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot != INVALID_HANDLE_VALUE) {
        PROCESSENTRY32W entry{};
        // Process32FirstW fails unless the size is set beforehand.
        entry.dwSize = sizeof entry;
        for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
            all.push_back(entry);
        CloseHandle(snapshot);
    }
    endWithDescendants(static_cast<DWORD>(pid), all);
}

} // namespace platform
