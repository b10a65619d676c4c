#pragma once
// What a stream shows: the phone's screen or one of its cameras. Back and front cameras are
// chosen by their facing (the server takes the first camera facing that way), any other
// camera by its id. A value readable from QML (source.kind === VideoSource.BACK_CAMERA).
#include <QObject>
#include <QString>

class VideoSource
{
    Q_GADGET
    Q_PROPERTY(Kind kind MEMBER kind)
    Q_PROPERTY(QString cameraId MEMBER cameraId)
    Q_PROPERTY(bool camera READ isCamera)
public:
    enum Kind {
        SCREEN = 0,
        BACK_CAMERA = 1,
        FRONT_CAMERA = 2,
        // Any other camera (external, or facing unknown), named by its id.
        CAMERA_ID = 3,
    };
    Q_ENUM(Kind)

    Kind kind = SCREEN;
    QString cameraId; // only for CAMERA_ID

    static VideoSource screen() { return {}; }
    static VideoSource byId(const QString &id) { return {CAMERA_ID, id}; }
    static VideoSource byKind(Kind kind) { return {kind, {}}; }

    bool isCamera() const { return kind != SCREEN; }
    // The text a phone's choice is remembered by: "screen", "back", "front" or "camera:<id>".
    QString key() const;
    // The source of a remembered text; the screen for text that names none.
    static VideoSource fromKey(const QString &key);
    // The key of the phone's stream of this source, which its remembered code and its input in
    // the broadcaster are kept under: the phone's own serial for the screen (as before cameras
    // came), "<phone>#<key()>" for a camera.
    QString streamKey(const QString &phone) const;
    // Whether a camera id may go into the server's command line. The id comes from the phone
    // and the command line goes through the phone's shell: letters, digits, '.', '_' and '-'
    // only, so it can never be read as shell syntax.
    static bool isCameraId(const QString &id);

    bool operator==(const VideoSource &other) const { return kind == other.kind && cameraId == other.cameraId; }
    bool operator!=(const VideoSource &other) const { return !(*this == other); }
};

Q_DECLARE_METATYPE(VideoSource)

// "import VideoSource 1.0" then gives VideoSource.<kind> and CameraInfo.<facing>.
void registerVideoSource();
