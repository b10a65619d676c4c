/*
 * Converts one options record between three forms: the struct, compact JSON and the keys of the
 * INI section "common". The two readers treat gaps differently: readFrom fills a missing key with
 * the struct's default, while fromJson turns a missing or mistyped value into 0, false or "". A
 * new option therefore has to be added to toJson, fromJson, readFrom and writeTo, with the same
 * key on both sides of each form. The caller owns the settings object and decides when it is
 * synced.
 */
#include "config/userbootconfig.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

#include <limits>

namespace {

// A JSON number that is an integer within the signed 32-bit range, else 0.
qint64 jsonInt32(const QJsonValue &value)
{
    if (!value.isDouble())
        return 0;
    const double d = value.toDouble();
    // The round trip through qint64 finds fractions: 2.5 becomes 2 and differs, so the result is
    // 0. A whole number outside the 32-bit range, such as 3000000000, gives 0 as well, while
    // 64000000 passes unchanged.
    if (d != static_cast<double>(static_cast<qint64>(d)) || d < std::numeric_limits<qint32>::min()
        || d > std::numeric_limits<qint32>::max())
        return 0;
    return static_cast<qint64>(d);
}

// Only a real JSON boolean counts: 1 and "true" both give false.
bool jsonBool(const QJsonValue &value) { return value.isBool() && value.toBool(); }

} // namespace

QString UserBootConfig::toJson() const
{
    // QJsonObject keeps keys sorted, which gives the ascending order the front end expects.
    QJsonObject o;
    o.insert(QStringLiteral("recordPath"), recordPath);
    // QJsonValue has no constructor for an unsigned 32-bit number; qint64 avoids an ambiguous call
    // and holds the full range.
    o.insert(QStringLiteral("bitRate"), static_cast<qint64>(bitRate));
    o.insert(QStringLiteral("maxSizeIndex"), maxSizeIndex);
    o.insert(QStringLiteral("recordFormatIndex"), recordFormatIndex);
    // The JSON name differs from the member and from the INI key "LockDirectionIndex"; fromJson
    // reads this same name.
    o.insert(QStringLiteral("lockOrientationIndex"), lockDirectionIndex);
    o.insert(QStringLiteral("recordScreen"), recordScreen);
    o.insert(QStringLiteral("recordBackground"), recordBackground);
    o.insert(QStringLiteral("reverseConnect"), reverseConnect);
    o.insert(QStringLiteral("showFPS"), showFPS);
    o.insert(QStringLiteral("windowOnTop"), windowOnTop);
    o.insert(QStringLiteral("autoOffScreen"), autoOffScreen);
    o.insert(QStringLiteral("framelessWindow"), framelessWindow);
    o.insert(QStringLiteral("keepAlive"), keepAlive);
    o.insert(QStringLiteral("simpleMode"), simpleMode);
    o.insert(QStringLiteral("autoUpdateDevice"), autoUpdateDevice);
    o.insert(QStringLiteral("maxFps"), static_cast<qint64>(maxFps));
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

bool UserBootConfig::fromJson(const QString &text, UserBootConfig *out, bool *notObject)
{
    *notObject = false;
    QJsonParseError error;
    // The parser takes UTF-8 bytes. Empty text is a parse error, so it returns false with
    // `notObject` still false.
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return false;
    // A text such as "[1]" parses without error and ends here, which lets the caller tell it from
    // broken JSON.
    if (!doc.isObject()) {
        *notObject = true;
        return false;
    }
    const QJsonObject o = doc.object();
    // Filled apart from `out`, which is assigned only at the end, so a failure leaves the caller's
    // record as it was. The assignments below overwrite the struct's defaults: "{}" gives bitRate
    // 0 and reverseConnect false, not 64000000 and true. showToolbar is not assigned and keeps its
    // default.
    UserBootConfig c;
    c.recordPath = o.value(QStringLiteral("recordPath")).toString();
    c.bitRate = static_cast<quint32>(jsonInt32(o.value(QStringLiteral("bitRate"))));
    c.maxSizeIndex = static_cast<qint32>(jsonInt32(o.value(QStringLiteral("maxSizeIndex"))));
    c.recordFormatIndex = static_cast<qint32>(jsonInt32(o.value(QStringLiteral("recordFormatIndex"))));
    c.lockDirectionIndex = static_cast<qint32>(jsonInt32(o.value(QStringLiteral("lockOrientationIndex"))));
    c.maxFps = static_cast<quint32>(jsonInt32(o.value(QStringLiteral("maxFps"))));
    c.recordScreen = jsonBool(o.value(QStringLiteral("recordScreen")));
    c.recordBackground = jsonBool(o.value(QStringLiteral("recordBackground")));
    c.reverseConnect = jsonBool(o.value(QStringLiteral("reverseConnect")));
    c.showFPS = jsonBool(o.value(QStringLiteral("showFPS")));
    c.windowOnTop = jsonBool(o.value(QStringLiteral("windowOnTop")));
    c.autoOffScreen = jsonBool(o.value(QStringLiteral("autoOffScreen")));
    c.framelessWindow = jsonBool(o.value(QStringLiteral("framelessWindow")));
    c.keepAlive = jsonBool(o.value(QStringLiteral("keepAlive")));
    c.simpleMode = jsonBool(o.value(QStringLiteral("simpleMode")));
    c.autoUpdateDevice = jsonBool(o.value(QStringLiteral("autoUpdateDevice")));
    *out = c;
    return true;
}

UserBootConfig UserBootConfig::readFrom(QSettings &settings)
{
    // A default record supplies the fallbacks, so the default values stand in one place, the
    // struct.
    const UserBootConfig d;
    UserBootConfig c;
    // beginGroup puts "common/" before each key until endGroup. Without the closing call the next
    // use of the same settings object would address "common/common".
    settings.beginGroup(QStringLiteral("common"));
    c.recordPath = settings.value(QStringLiteral("RecordPath"), d.recordPath).toString();
    // The default serves a missing key only; a stored text that is no number becomes 0.
    c.bitRate = settings.value(QStringLiteral("BitRate"), d.bitRate).toUInt();
    c.maxSizeIndex = settings.value(QStringLiteral("MaxSizeIndex"), d.maxSizeIndex).toInt();
    c.recordFormatIndex = settings.value(QStringLiteral("RecordFormatIndex"), d.recordFormatIndex).toInt();
    c.framelessWindow = settings.value(QStringLiteral("FramelessWindow"), d.framelessWindow).toBool();
    c.lockDirectionIndex = settings.value(QStringLiteral("LockDirectionIndex"), d.lockDirectionIndex).toInt();
    c.recordScreen = settings.value(QStringLiteral("RecordScreen"), d.recordScreen).toBool();
    // The capital G in this key differs from the member's name; writeTo spells it the same way,
    // and existing files hold it so.
    c.recordBackground = settings.value(QStringLiteral("RecordBackGround"), d.recordBackground).toBool();
    c.reverseConnect = settings.value(QStringLiteral("ReverseConnect"), d.reverseConnect).toBool();
    c.showFPS = settings.value(QStringLiteral("ShowFPS"), d.showFPS).toBool();
    c.windowOnTop = settings.value(QStringLiteral("WindowOnTop"), d.windowOnTop).toBool();
    c.autoOffScreen = settings.value(QStringLiteral("AutoOffScreen"), d.autoOffScreen).toBool();
    c.keepAlive = settings.value(QStringLiteral("KeepAlive"), d.keepAlive).toBool();
    c.simpleMode = settings.value(QStringLiteral("SimpleMode"), d.simpleMode).toBool();
    c.autoUpdateDevice = settings.value(QStringLiteral("AutoUpdateDevice"), d.autoUpdateDevice).toBool();
    c.showToolbar = settings.value(QStringLiteral("showToolbar"), d.showToolbar).toBool();
    c.maxFps = settings.value(QStringLiteral("MaxFps"), d.maxFps).toUInt();
    settings.endGroup();
    return c;
}

void UserBootConfig::writeTo(QSettings &settings) const
{
    // The group has to be closed again below, as this settings object is used for later reads and
    // writes too.
    settings.beginGroup(QStringLiteral("common"));
    settings.setValue(QStringLiteral("RecordPath"), recordPath);
    settings.setValue(QStringLiteral("BitRate"), bitRate);
    settings.setValue(QStringLiteral("MaxSizeIndex"), maxSizeIndex);
    settings.setValue(QStringLiteral("RecordFormatIndex"), recordFormatIndex);
    settings.setValue(QStringLiteral("FramelessWindow"), framelessWindow);
    settings.setValue(QStringLiteral("LockDirectionIndex"), lockDirectionIndex);
    settings.setValue(QStringLiteral("RecordScreen"), recordScreen);
    settings.setValue(QStringLiteral("RecordBackGround"), recordBackground);
    settings.setValue(QStringLiteral("ReverseConnect"), reverseConnect);
    settings.setValue(QStringLiteral("ShowFPS"), showFPS);
    settings.setValue(QStringLiteral("WindowOnTop"), windowOnTop);
    settings.setValue(QStringLiteral("AutoOffScreen"), autoOffScreen);
    settings.setValue(QStringLiteral("KeepAlive"), keepAlive);
    settings.setValue(QStringLiteral("SimpleMode"), simpleMode);
    settings.setValue(QStringLiteral("AutoUpdateDevice"), autoUpdateDevice);
    // Written as a constant, whatever the member holds: a false put into the file by hand is read
    // by readFrom until the next save sets it back to true.
    settings.setValue(QStringLiteral("showToolbar"), true);
    settings.setValue(QStringLiteral("MaxFps"), maxFps);
    settings.endGroup();
}
