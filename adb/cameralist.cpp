/*
 * Turns the text of a camera listing into CameraInfo values and works out which camera a source
 * means. parse() goes through the lines once: it passes over everything before the heading, then
 * adds each size to the camera appended last, so the order of the lines carries meaning.
 * cameraFor() and sources() work on the parsed list alone, and sources() offers back or front only
 * when cameraFor() finds such a camera.
 */
#include "adb/cameralist.h"

#include <QRegularExpression>

namespace {

QSize sizeOf(const QString &width, const QString &height) { return {width.toInt(), height.toInt()}; }

} // namespace

CameraList CameraList::parse(const QString &output)
{
    // Captures the id, the facing word, the sensor's width and height, and the rates. Without the
    // fps part the fifth capture is empty and the camera gets no rates.
    static const QRegularExpression cameraLine(
        QStringLiteral("^\\s+--camera-id=(\\S+)\\s+\\((\\w+), (\\d+)x(\\d+)(?:, fps=\\[([0-9, ]*)\\])?\\)\\s*$"));
    // High-speed sizes (after "High speed capture") carry their rates, "- WxH (fps=[...])": a
    // normal stream cannot use them, and this form leaves them out.
    static const QRegularExpression sizeLine(QStringLiteral("^\\s+- (\\d+)x(\\d+)\\s*$"));

    CameraList list;
    bool inList = false;
    bool skipping = false; // the lines of a camera left out
    const QStringList lines = output.split(QRegularExpression(QStringLiteral("\r?\n")));
    for (const QString &line : lines) {
        if (!inList) {
            if (line.trimmed().endsWith(QLatin1String("List of cameras:"))) {
                inList = true;
                // Stands until a camera is accepted, so "(none)" needs no test of its own. A list
                // whose cameras were all left out ends with this answer too.
                list.answer = NO_CAMERA;
            }
            continue;
        }
        const QString text = line.trimmed();
        if (text.isEmpty())
            continue;
        // The blank test above guarantees a first character here. List lines are indented, so text
        // in the first column ends the list.
        if (!line.at(0).isSpace())
            break; // the next message of the server
        const QRegularExpressionMatch camera = cameraLine.match(line);
        // A camera whose id cannot be passed on safely is not offered; its sizes follow it.
        if (camera.hasMatch() && !VideoSource::isCameraId(camera.captured(1))) {
            // Without this flag the sizes that follow would be added to the camera accepted before
            // this one.
            skipping = true;
            continue;
        }
        if (camera.hasMatch()) {
            skipping = false;
            CameraInfo info;
            info.id = camera.captured(1);
            info.facing = CameraInfo::facingByName(camera.captured(2));
            info.sensorSize = sizeOf(camera.captured(3), camera.captured(4));
            // "15, 30" splits into "15" and " 30", hence the trim before the conversion.
            for (const QString &rate : camera.captured(5).split(QLatin1Char(','), Qt::SkipEmptyParts))
                info.frameRates.append(rate.trimmed().toInt());
            list.cameras.append(info);
            list.answer = LISTED;
            continue;
        }
        // Counts only before the first accepted camera, so it cannot replace LISTED.
        if (text == QLatin1String("(access denied)") && list.cameras.isEmpty()) {
            list.answer = ACCESS_DENIED;
            break;
        }
        const QRegularExpressionMatch size = sizeLine.match(line);
        if (size.hasMatch() && !skipping && !list.cameras.isEmpty())
            list.cameras.last().sizes.append(sizeOf(size.captured(1), size.captured(2)));
    }
    return list;
}

const CameraInfo *CameraList::cameraFor(const VideoSource &source) const
{
    // The first match in list order wins. The pointer refers into `cameras` and holds only while
    // that list is unchanged and alive.
    for (const CameraInfo &camera : cameras) {
        const bool match = source.kind == VideoSource::BACK_CAMERA    ? camera.facing == CameraInfo::BACK
                           : source.kind == VideoSource::FRONT_CAMERA ? camera.facing == CameraInfo::FRONT
                           : source.kind == VideoSource::CAMERA_ID    ? camera.id == source.cameraId
                                                                      : false;
        if (match)
            return &camera;
    }
    return nullptr;
}

QList<VideoSource> CameraList::sources() const
{
    QList<VideoSource> offered;
    for (const VideoSource::Kind kind : {VideoSource::BACK_CAMERA, VideoSource::FRONT_CAMERA}) {
        if (cameraFor(VideoSource::byKind(kind)))
            offered.append(VideoSource::byKind(kind));
    }
    for (const CameraInfo &camera : cameras) {
        // With cameras 0 back, 1 front, 2 back and 3 external, the offers are back, front and id
        // 3; the second back camera gets no entry.
        if (camera.facing != CameraInfo::BACK && camera.facing != CameraInfo::FRONT)
            offered.append(VideoSource::byId(camera.id));
    }
    return offered;
}
