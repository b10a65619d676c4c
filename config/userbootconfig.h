#pragma once
// The stream and window options of the settings dialog, and their two forms: the INI keys
// of "userdata.ini" (section "common") and the compact JSON text the front end exchanges.
// Pure: no file access here.
#include <QString>
#include <QtGlobal>

class QSettings;

struct UserBootConfig {
    QString recordPath;
    quint32 bitRate = 64000000;
    qint32 maxSizeIndex = 5;
    qint32 recordFormatIndex = 0;
    qint32 lockDirectionIndex = 0;
    bool recordScreen = false;
    bool recordBackground = false;
    bool reverseConnect = true;
    bool showFPS = false;
    bool windowOnTop = false;
    bool autoOffScreen = false;
    bool framelessWindow = false;
    bool keepAlive = false;
    bool simpleMode = false;
    bool autoUpdateDevice = true;
    bool showToolbar = true;
    quint32 maxFps = 60;

    // Compact JSON with keys in ascending order; "showToolbar" is never exported.
    QString toJson() const;
    // Fills a record from a JSON object text. Absent or mistyped values become 0, false or "";
    // showToolbar stays true. Returns false (record untouched) when the text is not JSON;
    // `notObject` tells a valid JSON document that is not an object.
    static bool fromJson(const QString &text, UserBootConfig *out, bool *notObject);

    // Reads every key of section "common" from `settings`, with the defaults above.
    static UserBootConfig readFrom(QSettings &settings);
    // Writes all seventeen keys to section "common" of `settings`.
    void writeTo(QSettings &settings) const;
};
