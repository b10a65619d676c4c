/*
 * Converts a source to the text it is remembered by and back, derives stream keys from that text,
 * and registers the QML names. key() and fromKey() must change together, or remembered choices
 * fall back to the screen.
 */
#include "adb/videosource.h"

#include "adb/camerainfo.h"

#include <QQmlEngine>
#include <QRegularExpression>

namespace {
const QLatin1String kCameraPrefix("camera:");
}

QString VideoSource::key() const
{
    switch (kind) {
    case SCREEN:
        break;
    case BACK_CAMERA:
        return QStringLiteral("back");
    case FRONT_CAMERA:
        return QStringLiteral("front");
    case CAMERA_ID:
        return kCameraPrefix + cameraId;
    }
    // Placed after the switch so that a kind outside the enum also gives a valid key.
    return QStringLiteral("screen");
}

VideoSource VideoSource::fromKey(const QString &key)
{
    if (key == QLatin1String("back"))
        return byKind(BACK_CAMERA);
    if (key == QLatin1String("front"))
        return byKind(FRONT_CAMERA);
    // "camera:2" yields the id "2". Text without the prefix, or with nothing after it, yields an
    // empty id, which isCameraId() rejects, so the screen is returned.
    const QString id = key.startsWith(kCameraPrefix) ? key.mid(kCameraPrefix.size()) : QString();
    return isCameraId(id) ? byId(id) : screen();
}

QString VideoSource::streamKey(const QString &phone) const
{
    // For a phone "ABC" the keys are "ABC", "ABC#back" and "ABC#camera:2".
    return isCamera() ? phone + QLatin1Char('#') + key() : phone;
}

bool VideoSource::isCameraId(const QString &id)
{
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9._-]+$"));
    return safe.match(id).hasMatch();
}

void registerVideoSource()
{
    // Both enums are registered below under the one import "VideoSource", so scripts need no
    // second import for the facings.
    qRegisterMetaType<VideoSource>();
    qRegisterMetaType<CameraInfo>();
    qmlRegisterUncreatableMetaObject(VideoSource::staticMetaObject, "VideoSource", 1, 0, "VideoSource",
                                     QStringLiteral("VideoSource only names what a stream shows"));
    qmlRegisterUncreatableMetaObject(CameraInfo::staticMetaObject, "VideoSource", 1, 0, "CameraInfo",
                                     QStringLiteral("CameraInfo only names a camera's facing"));
}
