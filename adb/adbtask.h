#pragma once
// One queued adb invocation: caller's id and type code, device serial (may be empty) and
// the adb arguments. Set at creation, never changed.
#include <QString>
#include <QStringList>

struct AdbTask
{
    int id = 0;
    int type = 0;
    QString serial;
    QStringList args;
};
