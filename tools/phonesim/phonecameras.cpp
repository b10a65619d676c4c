/*
 * Builds a phone's camera set from an option text and answers the capture server's questions about
 * it. fromOption() replaces the whole object, so setSizes() has to come after it to last. select()
 * yields an index into the camera list, which chooseSize() takes; listMessage() prints the same
 * list.
 */
#include "tools/phonesim/phonecameras.h"

namespace {

// Any facing other than back or front gets the webcam values; fromOption() lets only external
// through to that branch.
PhoneCameras::Camera cameraFacing(const QString &facing, int id)
{
    // Sensor sizes, rates and recording sizes of typical phone cameras and a USB webcam.
    PhoneCameras::Camera camera;
    camera.id = QString::number(id);
    camera.facing = facing;
    if (facing == QLatin1String("back")) {
        camera.sensor = QSize(4080, 3072);
        camera.frameRates = {15, 24, 30, 60};
        camera.sizes = {QSize(4080, 3072), QSize(3840, 2160), QSize(1920, 1440), QSize(1920, 1080),
                        QSize(1280, 720), QSize(640, 480)};
    } else if (facing == QLatin1String("front")) {
        camera.sensor = QSize(3280, 2464);
        camera.frameRates = {15, 30};
        camera.sizes = {QSize(3280, 2464), QSize(1920, 1080), QSize(1440, 1080), QSize(1280, 720)};
    } else {
        camera.sensor = QSize(1920, 1080);
        camera.frameRates = {30};
        camera.sizes = {QSize(1920, 1080), QSize(1280, 720)};
    }
    return camera;
}

QString sizeText(const QSize &size) { return QStringLiteral("%1x%2").arg(size.width()).arg(size.height()); }

} // namespace

PhoneCameras::PhoneCameras() : m_cameras{cameraFacing(QStringLiteral("back"), 0), cameraFacing(QStringLiteral("front"), 1)}
{
}

bool PhoneCameras::fromOption(const QString &option, PhoneCameras *cameras, QString *error)
{
    PhoneCameras result;
    // The default constructor has already put in a back and a front camera. The work is done on a
    // copy, so a refused text leaves *cameras untouched.
    result.m_cameras.clear();
    if (option == QLatin1String("denied")) {
        result.m_denied = true;
    } else if (option != QLatin1String("none")) {
        // split() keeps empty parts, so an empty text or a trailing comma is refused below.
        const QStringList facings = option.split(QLatin1Char(','));
        for (const QString &facing : facings) {
            if (facing != QLatin1String("back") && facing != QLatin1String("front")
                && facing != QLatin1String("external")) {
                *error = QStringLiteral("--cameras needs none, denied or facings (back, front, external) "
                                        "separated by commas, not %1")
                             .arg(option);
                return false;
            }
            // The size before the append is the next id: front,back gives front id 0 and back id
            // 1.
            result.m_cameras.append(cameraFacing(facing, int(result.m_cameras.size())));
        }
    }
    *cameras = result;
    return true;
}

void PhoneCameras::setSizes(const QList<QSize> &sizes)
{
    for (Camera &camera : m_cameras)
        camera.sizes = sizes;
}

QString PhoneCameras::listMessage(bool withSizes) const
{
    QString text = QStringLiteral("List of cameras:");
    // Tested before the empty list, because a denied phone made by fromOption() has no cameras
    // either.
    if (m_denied)
        return text + QStringLiteral("\n    (access denied)");
    if (m_cameras.isEmpty())
        return text + QStringLiteral("\n    (none)");
    for (const Camera &camera : m_cameras) {
        QStringList rates;
        for (const int rate : camera.frameRates)
            rates << QString::number(rate);
        text += QStringLiteral("\n    --camera-id=%1    (%2, %3, fps=[%4])")
                    .arg(camera.id, camera.facing, sizeText(camera.sensor), rates.join(QLatin1String(", ")));
        if (!withSizes)
            continue;
        if (camera.sizes.isEmpty())
            text += QStringLiteral("\n        (none)");
        for (const QSize &size : camera.sizes)
            text += QStringLiteral("\n        - ") + sizeText(size);
    }
    return text;
}

int PhoneCameras::select(const QString &id, const QString &facing) const
{
    for (int i = 0; i < m_cameras.size(); ++i) {
        const Camera &camera = m_cameras.at(i);
        // A given id decides alone and the facing is ignored, even when no camera has that id.
        if (!id.isEmpty() ? camera.id == id : facing.isEmpty() || camera.facing == facing)
            return i;
    }
    return -1;
}

// The index must be valid: a -1 from select() has to be caught before this call.
QSize PhoneCameras::chooseSize(int camera, int maxSize) const
{
    QSize chosen;
    for (const QSize &size : m_cameras.at(camera).sizes) {
        // Both sides must fit. For the default back camera and 1920, 4080x3072 and 3840x2160 drop
        // out, and 1920x1440 beats 1920x1080 on height.
        if (maxSize > 0 && (size.width() > maxSize || size.height() > maxSize))
            continue;
        if (!chosen.isValid() || size.width() > chosen.width()
            || (size.width() == chosen.width() && size.height() > chosen.height()))
            chosen = size;
    }
    return chosen;
}
