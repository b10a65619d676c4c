#pragma once
// Why a camera stream could not start or ended, read from what its capture server (3.0.2)
// printed; the server exits 0 all the same, so the text is all there is. Pure: no process.
#include <QObject>
#include <QString>

class CameraFailure
{
    Q_GADGET
public:
    enum Kind {
        NONE = 0,
        NEEDS_ANDROID_12 = 1, // "Camera mirroring is not supported before Android 12"
        ID_NOT_FOUND = 2,     // "Camera with id <id> not found": the phone's cameras changed
        // No camera faces the chosen way: the server says nothing and its video connection
        // closes before the codec header.
        FACING_MISSING = 3,
        NO_SIZE = 4,          // "Could not select camera size"
        DISCONNECTED = 5,     // "Camera disconnected": another app took the camera
    };
    Q_ENUM(Kind)

    // The failure the server's output names; a camera stream whose codec header never came
    // (`codecHeader` false) and whose server named nothing lacks a camera of its facing.
    static Kind read(const QString &serverOutput, bool codecHeader);
};
