#pragma once
// What the Start of a row may do, as a pure choice: start the stream, or say why not and
// prepare what is missing. DeviceList gathers the facts and carries the choice out.
#include "devices/problem.h"
#include "devices/staging.h"

namespace startchoice {

struct Facts {
    bool ready = false;          // adb lists the connection as "device"
    bool haveServerFile = false; // a server file was found
    const staging::Stage *stage = nullptr;
    QByteArray checksum;         // of the server file found
    bool named = false;          // the phone answered the property query
    bool nameQueryRunning = false;
    bool poolFree = false;       // fewer than four capture servers run
};

struct Choice {
    bool start = false;
    // Why not, for the user; NO_PROBLEM when starting.
    Problem::Kind problem = Problem::NO_PROBLEM;
    bool copyServer = false;
    bool queryName = false;
};

Choice choose(const Facts &facts);

} // namespace startchoice
