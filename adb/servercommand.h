#pragma once
// The capture server's (3.0.2) options for one stream, after its class name: the version,
// then key=value options for the source and the settings. Pure: no process.
//
// The screen is bounded by max_size. A camera records at a size it declares (the largest
// within the resolution setting) given as camera_size, never together with max_size: the
// server would scale the chosen size again. Only when no declared size fits, or the sizes
// are unknown, does the server choose, bounded by max_size. camera_fps asks the camera for
// the frame-rate setting when it declares that rate; max_fps bounds the encoder either way.
#include "adb/camerainfo.h"
#include "adb/videosource.h"

#include <QStringList>

#include <optional>

struct ServerCommand
{
    static constexpr const char *Version = "3.0.2";

    int resolution = 0; // the longer side; 0: none
    int bitRate = 8000000;
    int maxFps = 0; // 0: the server's default
    QString scid;   // 8 hex digits
    VideoSource source;
    // The chosen camera as the phone listed it; unset when its list is not known.
    std::optional<CameraInfo> camera;
    // The server's sound options; empty: audio=false.
    QStringList sound;

    QStringList options() const;
    // The options that make the server print its cameras with their sizes and exit. The
    // server deletes its own file after a listing unless told not to (cleanup=false), and
    // the phone's copy must stay for the streams.
    static QStringList cameraListOptions();
};
