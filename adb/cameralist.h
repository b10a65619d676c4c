#pragma once
// The cameras of a phone, read from what the capture server (3.0.2) prints for
// list_cameras=true list_camera_sizes=true: a line "List of cameras:" (behind the server's
// "[server] INFO: " prefix), then one line per camera
//     --camera-id=<id>    (<facing>, <W>x<H>, fps=[a, b, ...])
// (", fps=[...]" left out when the server could not read the rates), its recording sizes
// below it as "        - <W>x<H>" (or "        (none)"), and high-speed sizes after a line
// "      High speed capture (--camera-high-speed):"; "    (none)" when the phone has no
// camera, "    (access denied)" when the camera service refuses. A camera whose id is not a
// safe word (VideoSource::isCameraId) is left out. Pure: no process.
#include "adb/camerainfo.h"
#include "adb/videosource.h"

#include <QList>
#include <QString>

class CameraList
{
    Q_GADGET
public:
    enum Answer {
        LISTED = 0,        // at least one camera
        NO_CAMERA = 1,     // "(none)"
        ACCESS_DENIED = 2, // "(access denied)"
        NOT_LISTED = 3,    // the output holds no list (the server failed)
    };
    Q_ENUM(Answer)

    Answer answer = NOT_LISTED;
    QList<CameraInfo> cameras; // in the server's order

    static CameraList parse(const QString &output);

    // The camera a source records from, as the server picks it: the first camera facing
    // that way, or the one of that id; null for the screen or when there is none.
    const CameraInfo *cameraFor(const VideoSource &source) const;
    // The cameras a phone offers: back and front once each (when it has one), then every
    // other camera by its id, in the server's order.
    QList<VideoSource> sources() const;
};
