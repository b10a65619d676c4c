#include "audio/scriptprocess.h"

#include "platform/processtree.h"

void ScriptProcess::endTree()
{
    if (state() == NotRunning)
        return;
    platform::endProcessTree(processId());
    // The script itself too, should it not have made its group yet.
    kill();
    waitForFinished(1000);
}

void ScriptProcess::setupChildProcess() { platform::leadOwnProcessGroup(); }
