/*
 * Maps what ended a camera stream to what the user is told, says which problems call for another
 * server file, and registers the enums that QML reads by name. registerProblem has to run before
 * QML that imports "Devices" is loaded.
 */
#include "devices/problem.h"

#include "devices/cameraoffer.h"
#include "devices/device.h"
#include "devices/streamview.h"

#include <QQmlEngine>

bool offersServerFile(Problem::Kind kind) { return kind == Problem::SERVER_MISSING || kind == Problem::SERVER_VERSION; }

Problem::Kind cameraProblem(CameraFailure::Kind failure)
{
    switch (failure) {
    // NONE leaves the switch for the NO_PROBLEM at the end, as would a value outside the enum.
    case CameraFailure::NONE: break;
    case CameraFailure::NEEDS_ANDROID_12: return Problem::CAMERA_NEEDS_ANDROID_12;
    case CameraFailure::ID_NOT_FOUND: return Problem::CAMERA_NOT_FOUND;
    case CameraFailure::FACING_MISSING: return Problem::CAMERA_FACING_MISSING;
    case CameraFailure::NO_SIZE: return Problem::CAMERA_NO_SIZE;
    case CameraFailure::DISCONNECTED: return Problem::CAMERA_DISCONNECTED;
    }
    return Problem::NO_PROBLEM;
}

void registerProblem()
{
    qmlRegisterUncreatableMetaObject(Problem::staticMetaObject, "Devices", 1, 0, "Problem",
                                     QStringLiteral("Problem only names what the user is told"));
    qmlRegisterUncreatableMetaObject(Device::staticMetaObject, "Devices", 1, 0, "Device",
                                     QStringLiteral("Device only names the kinds of connection"));
    qmlRegisterUncreatableMetaObject(CameraOffer::staticMetaObject, "Devices", 1, 0, "CameraOffer",
                                     QStringLiteral("CameraOffer only names what a phone offers of its cameras"));
    // Makes the type known to Qt's meta-object system, so a StreamView can travel by value in a
    // QVariant.
    qRegisterMetaType<StreamView>();
}
