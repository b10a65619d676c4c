/*
 * Turns the text adb prints into JSON, serials, an SDK level, addresses and a failure reason. The
 * device and property parsers cut the text with lines(), split each line into two fields and skip
 * a line that doesn't give exactly two, which is how headings and daemon notes drop out. The
 * address parsers search the whole text with a pattern instead. Nothing is kept between calls
 * except constant tables and compiled patterns, so the functions can be called in any order.
 */
#include "adb/adboutput.h"

#include "adb/jsonstring.h"

#include <QRegularExpression>

namespace adboutput {

namespace {

QStringList fields(const QString &line, const QString &separator)
{
    // Empty parts are dropped, so a line with nothing after its separator yields one field and
    // fails the callers' test for two.
    return line.split(separator, Qt::SkipEmptyParts);
}

// The text after `prefixLength` characters of the first match of `pattern`, or empty.
QString afterFirstMatch(const QString &text, const QRegularExpression &pattern, int prefixLength)
{
    const QRegularExpressionMatch match = pattern.match(text);
    return match.hasMatch() ? match.captured().mid(prefixLength) : QString();
}

// A getprop line "[key]: [value]": the bracketed key whole and the value without brackets.
bool propertyLine(const QString &line, QString *key, QString *value)
{
    // "[ro.build.version.sdk]: [34]" gives the key "[ro.build.version.sdk]" and the value "34";
    // "[]" gives an empty value. A value that itself contains ": " makes three parts and the line
    // is refused.
    const QStringList parts = fields(line, QStringLiteral(": "));
    if (parts.size() != 2)
        return false;
    *key = parts[0];
    *value = parts[1].mid(1, parts[1].size() - 2);
    return true;
}

} // namespace

QStringList lines(const QString &text)
{
    // CR LF is taken as one break; splitting at LF alone would leave a CR on the last field, and
    // "device" would no longer compare equal.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n"));
    return text.split(lineBreak, Qt::SkipEmptyParts);
}

DeviceState::State deviceState(const QString &field)
{
    static const struct
    {
        const char *word;
        DeviceState::State state;
    } words[] = {
        {"device", DeviceState::DEVICE},           {"unauthorized", DeviceState::UNAUTHORIZED},
        {"offline", DeviceState::OFFLINE},         {"authorizing", DeviceState::AUTHORIZING},
        {"recovery", DeviceState::RECOVERY},       {"sideload", DeviceState::SIDELOAD},
        {"bootloader", DeviceState::BOOTLOADER},   {"connecting", DeviceState::CONNECTING},
    };
    // adb words this state and then, in brackets, why and where to read more.
    if (field.startsWith(QLatin1String("no permissions")))
        return DeviceState::NO_PERMISSIONS;
    // The whole field has to match, case included; a word with anything after it ends up as
    // UNKNOWN.
    for (const auto &w : words) {
        if (field == QLatin1String(w.word))
            return w.state;
    }
    return DeviceState::UNKNOWN;
}

QString devicesJson(const QString &text)
{
    QString json = QStringLiteral("{\"deviceList\":[");
    bool first = true;
    for (const QString &line : lines(text)) {
        const QStringList parts = fields(line, QStringLiteral("\t"));
        if (parts.size() != 2)
            continue;
        if (!first)
            json += QLatin1Char(',');
        // Cleared only once a line is accepted, so skipped lines before the first device leave no
        // leading comma.
        first = false;
        json += QStringLiteral("{\"serial\":") + jsonString(parts[0]) + QStringLiteral(",\"state\":")
                + QString::number(deviceState(parts[1])) + QStringLiteral(",\"detail\":") + jsonString(parts[1])
                + QLatin1Char('}');
    }
    return json + QStringLiteral("]}");
}

QStringList readySerials(const QString &text)
{
    QStringList serials;
    for (const QString &line : lines(text)) {
        const QStringList parts = fields(line, QStringLiteral("\t"));
        // An exact comparison, so devices that are listed but offline or unauthorized are left
        // out.
        if (parts.size() == 2 && parts[1] == QLatin1String("device"))
            serials << parts[0];
    }
    return serials;
}

QString deviceNameJson(const QString &text)
{
    QString serial, model, sdk;
    for (const QString &line : lines(text)) {
        // The key must be the whole bracketed name: longer properties such as
        // ro.build.version.sdk_full or ro.product.model_for_attestation are others.
        QString key, value;
        if (!propertyLine(line, &key, &value))
            continue;
        if (key == QLatin1String("[ro.boot.serialno]"))
            serial = value;
        else if (key == QLatin1String("[ro.product.model]"))
            model = value;
        else if (key == QLatin1String("[ro.build.version.sdk]"))
            sdk = value;
        // Stops at the first line that completes the set; until then a repeated key overwrites the
        // earlier value.
        if (!serial.isEmpty() && !model.isEmpty() && !sdk.isEmpty())
            break;
    }
    QString android;
    // All or nothing: a partial listing must not pass for a named device. A level of 38 or more
    // still keeps model and serial, and only the Android text is empty.
    if (serial.isEmpty() || model.isEmpty() || sdk.isEmpty()) {
        serial.clear();
        model.clear();
    } else {
        android = sdkToAndroidVersion(sdk);
    }
    return QStringLiteral("{\"deviceName\":") + jsonString(model) + QStringLiteral(",\"serial\":")
           + jsonString(serial) + QStringLiteral(",\"android\":") + jsonString(android) + QLatin1Char('}');
}

int sdkLevel(const QString &text)
{
    for (const QString &line : lines(text)) {
        QString key, value;
        if (propertyLine(line, &key, &value) && key == QLatin1String("[ro.build.version.sdk]")) {
            // The first line with this key decides. toInt() gives 0 for text that isn't a number,
            // and negative levels are folded into the same 0.
            const int level = value.toInt();
            return level > 0 ? level : 0;
        }
    }
    return 0;
}

QString failureCause(const QString &errorOutput, const QString &output)
{
    // adb's notes about starting its server, and the server's start-up log around the reason.
    static const QRegularExpression chatter(QStringLiteral(
        "^(\\* |ADB server didn't ACK|Full server startup log:|Server had pid:|--- adb starting|adb [VDIW] )"));
    // A fatal or error line of that log: "adb F 12-15 18:23:56 20202 20202 main.cpp:144] <reason>".
    static const QRegularExpression logError(QStringLiteral("^adb [FE] [^\\]]*\\] (.+)$"));
    const QStringList all = lines(errorOutput) + lines(output);
    // The log's error lines are sought through both streams first, so one in standard output wins
    // over an ordinary line in standard error.
    for (const QString &line : all) {
        const QRegularExpressionMatch match = logError.match(line.trimmed());
        if (match.hasMatch())
            return match.captured(1).trimmed();
    }
    QString first;
    for (const QString &raw : all) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        if (!chatter.match(line).hasMatch())
            return line;
        // Remembers the first note, which is returned only if every line turns out to be chatter.
        if (first.isEmpty())
            first = line;
    }
    return first;
}

QString sdkToAndroidVersion(const QString &sdk)
{
    // Text that isn't a number becomes 0 and so falls into the lowest group.
    const int level = sdk.toInt();
    if (level <= 28)
        return QStringLiteral("9");
    if (level >= 38)
        return QString();
    // 29 … 37; Android 13 covers two levels.
    static const char *const versions[] = {"10", "11", "12", "13", "13", "14", "15", "16", "17"};
    // The two checks above keep the index within 0 to 8: level 29 reads "10" and level 37 reads
    // "17". A longer table needs the upper bound raised with it.
    return QString::fromLatin1(versions[level - 29]);
}

QString wifiAddress(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("inet addr:[\\d.]*"),
                                            QRegularExpression::CaseInsensitiveOption);
    // 10 is the length of "inet addr:"; it must change together with the pattern.
    return afterFirstMatch(text, pattern, 10);
}

QString wifiAddressByIp(const QString &text)
{
    // The four spaces are part of the match, and 14 counts them: 5 + 4 + 5. The address ends at
    // the first character that is neither digit nor dot, such as the slash of "/24".
    static const QRegularExpression pattern(QStringLiteral("wlan0    inet [\\d.]*"),
                                            QRegularExpression::CaseInsensitiveOption);
    return afterFirstMatch(text, pattern, 14);
}

} // namespace adboutput
