#pragma once
// The cameras of a simulated phone and what the 3.0.2 capture server says about them: its
// camera list (list_cameras=true, with list_camera_sizes=true the sizes), which camera a
// camera_id or camera_facing selects, and the size the server chooses itself. Pure.
#include <QList>
#include <QSize>
#include <QString>

class PhoneCameras
{
public:
    struct Camera
    {
        QString id;
        QString facing; // "back", "front" or "external"
        QSize sensor;
        QList<int> frameRates;
        QList<QSize> sizes;
    };

    // A back (id 0) and a front camera (id 1), as most phones have.
    PhoneCameras();
    // The cameras of a --cameras text: "none", "denied" (the camera service refuses the
    // server), or facings separated by commas ("back,front,external"), numbered 0, 1, ...
    // in that order. False with a reason for any other text.
    static bool fromOption(const QString &option, PhoneCameras *cameras, QString *error);
    // Every camera declares these recording sizes instead of its own.
    void setSizes(const QList<QSize> &sizes);

    bool denied() const { return m_denied; }
    const QList<Camera> &cameras() const { return m_cameras; }

    // The server's message, "List of cameras:" and its lines, exactly as 3.0.2 prints it.
    QString listMessage(bool withSizes) const;
    // The camera the server opens: the one of that id, else the first of that facing, else
    // (neither given) the first one; -1 when there is none.
    int select(const QString &id, const QString &facing) const;
    // The size the server chooses for a camera when no camera_size is given: the widest
    // declared one within maxSize (0: any), then the tallest; invalid when none fits.
    QSize chooseSize(int camera, int maxSize) const;

private:
    QList<Camera> m_cameras;
    bool m_denied = false;
};
