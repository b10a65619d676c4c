#include "obs/obsinput.h"

namespace ObsInput {

QString kind()
{
    return QStringLiteral("ffmpeg_source");
}

namespace {
QString cameraSuffix(const VideoSource &source)
{
    switch (source.kind) {
    case VideoSource::SCREEN:
        break;
    case VideoSource::BACK_CAMERA:
        return QStringLiteral(" (back camera)");
    case VideoSource::FRONT_CAMERA:
        return QStringLiteral(" (front camera)");
    case VideoSource::CAMERA_ID:
        return QStringLiteral(" (camera ") + source.cameraId + QLatin1Char(')');
    }
    return {};
}
} // namespace

QString name(const QString &modelName, const VideoSource &source, const QString &serial, const QStringList &taken)
{
    const QString phone = QStringLiteral("Tavimo \u2013 ") + modelName.trimmed();
    const QString suffix = cameraSuffix(source);
    return taken.contains(phone + suffix) ? phone + QStringLiteral(" (") + serial + QLatin1Char(')') + suffix
                                          : phone + suffix;
}

QJsonObject settings(const QString &code, bool demuxerOptions)
{
    QJsonObject s{
        {QStringLiteral("is_local_file"), false},
        {QStringLiteral("input"), code},
        // No container probe: the relay always sends FLV.
        {QStringLiteral("input_format"), QStringLiteral("flv")},
        // At 0 the demuxer drops the probed packets, the first key frame with them.
        {QStringLiteral("buffering_mb"), 1},
        {QStringLiteral("reconnect_delay_sec"), 1},
        // A hidden scene neither drops nor stops reading the stream.
        {QStringLiteral("restart_on_activate"), false},
        {QStringLiteral("close_when_inactive"), false},
    };
    if (demuxerOptions)
        s.insert(QStringLiteral("ffmpeg_options"), QStringLiteral("fpsprobesize=0 timeout=3000000"));
    return s;
}

bool hasSettings(const QJsonObject &current, const QJsonObject &defaults, const QJsonObject &wanted)
{
    for (auto it = wanted.begin(); it != wanted.end(); ++it) {
        QJsonValue have = current.contains(it.key()) ? current.value(it.key()) : defaults.value(it.key());
        // A value in neither is the setting's empty one (false, "", 0): OBS leaves those out.
        if (have.isUndefined())
            have = it.value().isBool() ? QJsonValue(false) : it.value().isString() ? QJsonValue(QString()) : QJsonValue(0);
        if (have != it.value())
            return false;
    }
    return true;
}

QJsonObject fitTransform(int width, int height)
{
    return {
        {QStringLiteral("boundsType"), QStringLiteral("OBS_BOUNDS_SCALE_INNER")},
        {QStringLiteral("boundsWidth"), double(width)},
        {QStringLiteral("boundsHeight"), double(height)},
        // Centre of the item in the bounds; the bounds at the canvas's top left corner.
        {QStringLiteral("boundsAlignment"), 0},
        {QStringLiteral("alignment"), 5},
        {QStringLiteral("positionX"), 0.0},
        {QStringLiteral("positionY"), 0.0},
        {QStringLiteral("rotation"), 0.0},
    };
}

} // namespace ObsInput
