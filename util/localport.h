#pragma once
// Whether a TCP port on 127.0.0.1 can be listened on right now: the stream start draws its
// two ports at random and must not take one that another program (or adb) already holds.
#include <QtGlobal>

bool localPortFree(int port);
