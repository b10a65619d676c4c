/*
 * Makes the state names readable from QML; creating an object there fails with this text.
 */
#include "adb/devicestate.h"

#include <QQmlEngine>

void registerDeviceState()
{
    qmlRegisterUncreatableMetaObject(DeviceState::staticMetaObject, "DeviceState", 1, 0, "DeviceState",
                                     QStringLiteral("DeviceState only names the states adb lists"));
}
