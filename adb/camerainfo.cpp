/*
 * Translates between the server's facing words and the enum through one table, and picks a
 * recording size from those a camera declares. sizeWithin() walks the sizes once and keeps the
 * best so far, with better() deciding between two that fit.
 */
#include "adb/camerainfo.h"

namespace {

// UNKNOWN has no row, so both lookups reach it, or the empty word, only by falling through their
// loops.
const struct
{
    const char *name;
    CameraInfo::Facing facing;
} facingNames[] = {
    {"back", CameraInfo::BACK},
    {"front", CameraInfo::FRONT},
    {"external", CameraInfo::EXTERNAL},
};

// Cross-multiplied to stay in whole numbers: 1920x1080 gives 17280 on both sides, while 1080x1920
// gives 9720 against 30720 and does not count.
bool landscape169(const QSize &size) { return size.width() * 9 == size.height() * 16; }

// Ranks two fitting sizes as the server ranks its own choice: the wider first (so landscape
// before portrait), then 16:9 among equally wide ones, then the taller.
bool better(const QSize &a, const QSize &b)
{
    if (a.width() != b.width())
        return a.width() > b.width();
    if (landscape169(a) != landscape169(b))
        return landscape169(a);
    return a.height() > b.height();
}

} // namespace

CameraInfo::Facing CameraInfo::facingByName(const QString &name)
{
    for (const auto &entry : facingNames) {
        if (name == QLatin1String(entry.name))
            return entry.facing;
    }
    return UNKNOWN;
}

QString CameraInfo::facingName(Facing facing)
{
    for (const auto &entry : facingNames) {
        if (entry.facing == facing)
            return QLatin1String(entry.name);
    }
    return {};
}

QSize CameraInfo::sizeWithin(int resolution) const
{
    QSize chosen;
    for (const QSize &size : sizes) {
        const bool fits = resolution <= 0 || (size.width() <= resolution && size.height() <= resolution);
        // A default QSize is invalid, so the first fitting size is taken without a comparison.
        // Within 1920, 1920x1080 then beats 1920x1440 by its shape.
        if (fits && size.isValid() && (!chosen.isValid() || better(size, chosen)))
            chosen = size;
    }
    return chosen;
}

bool CameraInfo::operator==(const CameraInfo &other) const
{
    return id == other.id && facing == other.facing && sensorSize == other.sensorSize
           && frameRates == other.frameRates && sizes == other.sizes;
}
