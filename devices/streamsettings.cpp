/*
 * Reads the stream values from JSON text, falling back value by value where a member is missing or
 * unusable.
 */
#include "devices/streamsettings.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <array>

namespace {

constexpr std::array<int, 6> kResolutions{640, 720, 1080, 1280, 1920, 0};

// A member as the settings dialog may have written it: a number or a numeric text.
bool number(const QJsonObject &config, const char *key, int *value)
{
    // A missing member is undefined, which reads as empty text, fails to parse and leaves `*value`
    // as the caller set it.
    const QJsonValue member = config.value(QLatin1String(key));
    if (member.isDouble()) {
        *value = int(member.toDouble());
        return true;
    }
    bool ok = false;
    const int parsed = member.toString().trimmed().toInt(&ok);
    if (ok)
        *value = parsed;
    return ok;
}

} // namespace

StreamSettings StreamSettings::fromConfig(const QString &configText)
{
    StreamSettings settings;
    const QJsonDocument doc = QJsonDocument::fromJson(configText.toUtf8());
    if (!doc.isObject())
        return settings;
    settings.valid = true;
    const QJsonObject config = doc.object();
    int bitrate = 0;
    if (number(config, "bitRate", &bitrate) && bitrate > 0)
        settings.bitrate = bitrate;
    int index = 0;
    number(config, "maxSizeIndex", &index);
    // An index of 9 becomes 5, which selects the entry 0; -1 becomes 0 and selects 640. A valid
    // object without the member also gets 640, not the default 1080.
    index = std::clamp(index, 0, int(kResolutions.size()) - 1);
    settings.resolution = kResolutions[size_t(index)];
    int fps = 0;
    settings.fps = number(config, "maxFps", &fps) && fps > 0 ? fps : 60;
    return settings;
}
