#pragma once
// The boot configuration's stream values (the settings dialog's JSON text) as what the
// capture server is started with. Pure.
#include <QString>

struct StreamSettings {
    int resolution = 1080;
    int bitrate = 16000000;
    int fps = 60;
    // The text was a JSON object; otherwise the values are the defaults.
    bool valid = false;

    // The resolution list and its clamping follow the settings dialog's six entries; fps 0
    // or missing means 60.
    static StreamSettings fromConfig(const QString &configText);
};
