#pragma once
// One camera of a phone as the capture server lists it: its id, which way it faces, the
// size of its sensor, the frame rates it declares and the sizes it can record at. A value
// readable from QML (camera.id, camera.facing === CameraInfo.BACK, ...).
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>

class CameraInfo
{
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(Facing facing MEMBER facing)
    Q_PROPERTY(QSize sensorSize MEMBER sensorSize)
    Q_PROPERTY(QList<int> frameRates MEMBER frameRates)
public:
    enum Facing {
        BACK = 0,
        FRONT = 1,
        EXTERNAL = 2,
        // A facing the server names "unknown": offered by its id, as an external one.
        UNKNOWN = 3,
    };
    Q_ENUM(Facing)

    QString id;
    Facing facing = UNKNOWN;
    QSize sensorSize;
    // The upper ends of the declared frame-rate ranges, ascending; empty when the server
    // could not read them.
    QList<int> frameRates;
    // The recording sizes in the server's order; empty unless the sizes were listed.
    QList<QSize> sizes;

    // The facing of the server's word ("back", "front", "external"); UNKNOWN for any other.
    static Facing facingByName(const QString &name);
    // The server's word for a facing ("back", "front", "external"); empty for UNKNOWN.
    static QString facingName(Facing facing);

    // The size to record at for a resolution setting (the longer side; 0: no bound): the
    // largest declared size with both sides within it (the widest; among equally wide ones
    // landscape 16:9, then the tallest); invalid when none fits.
    QSize sizeWithin(int resolution) const;
    // Whether the camera declares this frame rate.
    bool declaresFrameRate(int fps) const { return frameRates.contains(fps); }

    bool operator==(const CameraInfo &other) const;
    bool operator!=(const CameraInfo &other) const { return !(*this == other); }
};

Q_DECLARE_METATYPE(CameraInfo)
