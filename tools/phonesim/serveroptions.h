#pragma once
// The command line of the capture server as app_process receives it after the class
// name: the version, then key=value options. Checked as the 3.0.2 server checks them,
// plus what the simulator can serve (forward tunnel, video on, sound only as AAC).
#include <QSize>
#include <QString>
#include <QStringList>

struct ServerOptions
{
    static constexpr const char *Version = "3.0.2";

    int scid = -1; // -1: none given, the socket is plain "scrcpy"
    int maxSize = 0;
    int videoBitRate = 8000000;
    double maxFps = 0;
    bool control = true;
    bool audio = false; // audio=true with audio_codec=aac
    bool mic = false;   // audio_source=mic: the microphone rather than what the phone plays
    bool camera = false; // video_source=camera
    QString cameraId;    // camera_id
    QString cameraFacing; // camera_facing: back, front or external
    QSize cameraSize;    // camera_size; invalid: the server chooses within maxSize
    int cameraFps = 0;   // camera_fps
    bool listCameras = false; // list_cameras or list_camera_sizes: print the list and exit
    bool listCameraSizes = false;
    bool cleanup = true; // after a listing the server deletes its own file unless cleanup=false
    bool playback = false; // audio_source=playback (what apps play) rather than the default "output"
    bool audioDup = false; // audio_dup=true: the phone keeps playing what is captured

    // False with the message the server would print.
    static bool parse(const QStringList &arguments, ServerOptions *result, QString *error);
    // The abstract socket the server listens on: "scrcpy_" and the scid as 8 hex digits.
    QString socketName() const;
    // The encoded size for a screen or a camera's recording size: both sides rounded down
    // to multiples of 8 and the larger one bounded by maxSize, the aspect ratio kept.
    QSize videoSize(const QSize &screen) const;
};
