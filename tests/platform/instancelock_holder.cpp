// Takes the instance lock named by its argument, as a running copy of the program does, and
// says on stdout whether it holds it ("held") or another process does ("elsewhere"); then
// keeps it until its input ends.
#include "platform/instancelock.h"

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: instancelock_holder <name>\n");
        return 2;
    }
    const platform::InstanceLock lock(argv[1]);
    std::printf("%s\n", lock.heldElsewhere() ? "elsewhere" : "held");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
}
