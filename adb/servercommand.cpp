/*
 * Builds the argument list for one stream from the struct's fields, or the fixed list for a camera
 * listing. The version comes first in both, and key=value pairs follow. `camera` has to describe
 * the camera that `source` selects, because its sizes and rates decide which options are sent.
 */
#include "adb/servercommand.h"

QStringList ServerCommand::options() const
{
    QStringList list{QLatin1String(Version)};
    const auto add = [&list](const char *key, const QString &value) {
        list << QLatin1String(key) + QLatin1Char('=') + value;
    };
    if (source.isCamera()) {
        add("video_source", QStringLiteral("camera"));
        if (source.kind == VideoSource::CAMERA_ID)
            add("camera_id", source.cameraId);
        else
            add("camera_facing", CameraInfo::facingName(source.kind == VideoSource::BACK_CAMERA ? CameraInfo::BACK
                                                                                                 : CameraInfo::FRONT));
        // With a resolution of 1280, a camera declaring 1920x1080 and 1280x720 gets
        // camera_size=1280x720; one declaring only 1920x1080 gets max_size=1280.
        const QSize size = camera ? camera->sizeWithin(resolution) : QSize();
        if (size.isValid())
            add("camera_size", QStringLiteral("%1x%2").arg(size.width()).arg(size.height()));
        else if (resolution > 0)
            add("max_size", QString::number(resolution));
    } else {
        // Sent for the screen even when it is 0, unlike for a camera, where 0 leaves the option
        // out.
        add("max_size", QString::number(resolution));
    }
    add("video_bit_rate", QString::number(bitRate));
    if (maxFps > 0)
        add("max_fps", QString::number(maxFps));
    // An undeclared rate is not asked of the camera; max_fps above still carries it.
    if (source.isCamera() && maxFps > 0 && camera && camera->declaresFrameRate(maxFps))
        add("camera_fps", QString::number(maxFps));
    add("capture_orientation", QStringLiteral("0"));
    add("tunnel_forward", QStringLiteral("true"));
    // The sound entries are complete options already, so they are appended as they stand.
    if (sound.isEmpty())
        add("audio", QStringLiteral("false"));
    else
        list << sound;
    add("scid", scid);
    return list;
}

QStringList ServerCommand::cameraListOptions()
{
    return {QLatin1String(Version), QStringLiteral("list_cameras=true"), QStringLiteral("list_camera_sizes=true"),
            QStringLiteral("cleanup=false")};
}
