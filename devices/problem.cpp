#include "devices/problem.h"

#include "devices/cameraoffer.h"
#include "devices/device.h"
#include "devices/streamview.h"

#include <QQmlEngine>

bool offersServerFile(Problem::Kind kind) { return kind == Problem::SERVER_MISSING || kind == Problem::SERVER_VERSION; }

void registerProblem()
{
    qmlRegisterUncreatableMetaObject(Problem::staticMetaObject, "Devices", 1, 0, "Problem",
                                     QStringLiteral("Problem only names what the user is told"));
    qmlRegisterUncreatableMetaObject(Device::staticMetaObject, "Devices", 1, 0, "Device",
                                     QStringLiteral("Device only names the kinds of connection"));
    qmlRegisterUncreatableMetaObject(CameraOffer::staticMetaObject, "Devices", 1, 0, "CameraOffer",
                                     QStringLiteral("CameraOffer only names what a phone offers of its cameras"));
    qRegisterMetaType<StreamView>();
}
