#include "devices/startchoice.h"

namespace startchoice {

Choice choose(const Facts &facts)
{
    Choice choice;
    if (!facts.ready) {
        choice.problem = Problem::UNAUTHORIZED;
        return choice;
    }
    // Without the server file no picture can ever come: say so rather than start a relay.
    if (!facts.haveServerFile) {
        choice.problem = Problem::SERVER_MISSING;
        return choice;
    }
    const bool copied = staging::isCopied(facts.stage, facts.checksum);
    if (!copied || !facts.named) {
        choice.problem = Problem::STAGING;
        choice.copyServer = staging::needsCopy(facts.stage, facts.checksum);
        choice.queryName = !facts.named && !facts.nameQueryRunning;
        return choice;
    }
    if (!facts.poolFree) {
        choice.problem = Problem::POOL_BUSY;
        return choice;
    }
    choice.start = true;
    return choice;
}

} // namespace startchoice
