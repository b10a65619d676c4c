#pragma once
// Ending a child together with what it started (a script and the adb commands it runs), so
// that a script given up on leaves nothing behind. Plain C++ (no Qt) so that the Windows
// implementation compiles without it.
namespace platform {

// Called in the child just before it runs its program: it leads a group of processes of its
// own, which what it starts joins (POSIX). Nothing to do on Windows, where the tree is
// found from the parent links.
void leadOwnProcessGroup();
// Ends the process `pid` started with leadOwnProcessGroup and every process it started that
// is still there. A pid of 0 or below is refused (it would address the caller's own group).
void endProcessTree(long long pid);

} // namespace platform
