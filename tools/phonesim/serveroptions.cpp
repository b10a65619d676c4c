/*
 * Checks the capture server's command line and derives the socket name and video size from the
 * accepted options. parse() reads the version, then the key=value pairs in any order, and judges
 * the tunnel, video and sound settings only after the last pair. It works on a local copy, so the
 * caller's options change only on success; on failure it sets the error text and returns false.
 */
#include "tools/phonesim/serveroptions.h"

#include <QSet>

namespace {
// A key listed here without a branch in parse() is accepted with any value and has no effect, for
// example log_level. A key with a branch must also be listed, or it is refused as unknown.
const QSet<QString> &knownKeys()
{
    static const QSet<QString> keys{
        QStringLiteral("scid"), QStringLiteral("log_level"), QStringLiteral("video"),
        QStringLiteral("audio"), QStringLiteral("video_codec"), QStringLiteral("audio_codec"),
        QStringLiteral("video_source"), QStringLiteral("audio_source"), QStringLiteral("audio_dup"),
        QStringLiteral("max_size"), QStringLiteral("video_bit_rate"), QStringLiteral("audio_bit_rate"),
        QStringLiteral("max_fps"), QStringLiteral("angle"), QStringLiteral("tunnel_forward"),
        QStringLiteral("crop"), QStringLiteral("control"), QStringLiteral("display_id"),
        QStringLiteral("show_touches"), QStringLiteral("stay_awake"),
        QStringLiteral("video_codec_options"), QStringLiteral("audio_codec_options"),
        QStringLiteral("video_encoder"), QStringLiteral("audio_encoder"),
        QStringLiteral("power_off_on_close"), QStringLiteral("clipboard_autosync"),
        QStringLiteral("downsize_on_error"), QStringLiteral("cleanup"), QStringLiteral("power_on"),
        QStringLiteral("list_encoders"), QStringLiteral("list_displays"), QStringLiteral("list_cameras"),
        QStringLiteral("list_camera_sizes"), QStringLiteral("list_apps"), QStringLiteral("camera_id"),
        QStringLiteral("camera_size"), QStringLiteral("camera_facing"), QStringLiteral("camera_ar"),
        QStringLiteral("camera_fps"), QStringLiteral("camera_high_speed"), QStringLiteral("new_display"),
        QStringLiteral("vd_system_decorations"), QStringLiteral("capture_orientation"),
        QStringLiteral("send_device_meta"), QStringLiteral("send_frame_meta"),
        QStringLiteral("send_dummy_byte"), QStringLiteral("send_codec_meta"), QStringLiteral("raw_stream"),
    };
    return keys;
}

// Takes zero and up; empty text, text that is no number, a negative value or one too large for int
// fails and leaves *value as it was.
bool readInt(const QString &text, int *value)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (ok && v >= 0)
        *value = v;
    return ok && v >= 0;
}
} // namespace

bool ServerOptions::parse(const QStringList &arguments, ServerOptions *result, QString *error)
{
    if (arguments.isEmpty()) {
        *error = QStringLiteral("Missing client version");
        return false;
    }
    if (arguments.first() != QLatin1String(Version)) {
        *error = QStringLiteral("The server version (%1) does not match the client (%2)")
                     .arg(QLatin1String(Version), arguments.first());
        return false;
    }
    ServerOptions options;
    // These stand for keys that are absent. tunnel_forward must therefore be given as true, and
    // sound must be turned off or set to aac, since the opus default is refused below.
    bool tunnelForward = false, audio = true, video = true;
    QString audioCodec = QStringLiteral("opus"); // the server's default
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        const int eq = argument.indexOf(QLatin1Char('='));
        // Refuses both a missing equals sign (-1) and an empty key (0). Only the first sign
        // splits, so a value may be empty or hold further ones.
        if (eq <= 0) {
            *error = QStringLiteral("Invalid key=value pair: \"%1\"").arg(argument);
            return false;
        }
        const QString key = argument.left(eq);
        const QString value = argument.mid(eq + 1);
        if (!knownKeys().contains(key)) {
            *error = QStringLiteral("Unknown server option: %1").arg(key);
            return false;
        }
        bool ok = true;
        if (key == QLatin1String("scid")) {
            // Read as hexadecimal into 64 bits, so 80000000 is still a number here and is refused
            // by the range check before it could turn negative as an int.
            const qint64 scid = value.toLongLong(&ok, 16);
            ok = ok && scid >= 0 && scid <= 0x7fffffff;
            options.scid = static_cast<int>(scid);
        } else if (key == QLatin1String("max_size")) {
            ok = readInt(value, &options.maxSize);
        } else if (key == QLatin1String("video_bit_rate")) {
            ok = readInt(value, &options.videoBitRate);
        } else if (key == QLatin1String("max_fps")) {
            options.maxFps = value.toDouble(&ok);
            ok = ok && options.maxFps >= 0;
        } else if (key == QLatin1String("capture_orientation")) {
            static const QSet<QString> angles{QStringLiteral("0"), QStringLiteral("90"),
                                              QStringLiteral("180"), QStringLiteral("270")};
            // Peels off an optional @ and then an optional flip: @flip90 leaves 90. A lone @
            // passes, while an empty value, flip and @flip are refused. The orientation is checked
            // but not stored.
            QString angle = value;
            if (angle.startsWith(QLatin1Char('@')))
                angle.remove(0, 1);
            if (angle.startsWith(QLatin1String("flip")))
                angle.remove(0, 4);
            ok = angle.isEmpty() ? value == QLatin1String("@") : angles.contains(angle);
        } else if (key == QLatin1String("tunnel_forward")) {
            tunnelForward = value == QLatin1String("true");
        } else if (key == QLatin1String("audio")) {
            audio = value == QLatin1String("true");
        } else if (key == QLatin1String("audio_codec")) {
            audioCodec = value;
        } else if (key == QLatin1String("audio_source")) {
            // The sources of the 3.0.2 server.
            ok = value == QLatin1String("output") || value == QLatin1String("mic") || value == QLatin1String("playback");
            // Both flags are set on each occurrence, so with a repeated key the last source
            // counts, and mic and playback are never on together.
            options.mic = value == QLatin1String("mic");
            options.playback = value == QLatin1String("playback");
        } else if (key == QLatin1String("audio_dup")) {
            options.audioDup = value == QLatin1String("true");
        } else if (key == QLatin1String("video_source")) {
            if (value != QLatin1String("display") && value != QLatin1String("camera")) {
                *error = QStringLiteral("Video source %1 not supported").arg(value);
                return false;
            }
            options.camera = value == QLatin1String("camera");
        } else if (key == QLatin1String("camera_id")) {
            options.cameraId = value;
        } else if (key == QLatin1String("camera_facing")) {
            if (!value.isEmpty() && value != QLatin1String("back") && value != QLatin1String("front")
                && value != QLatin1String("external")) {
                *error = QStringLiteral("Camera facing %1 not supported").arg(value);
                return false;
            }
            options.cameraFacing = value;
        } else if (key == QLatin1String("camera_size")) {
            const QStringList sides = value.split(QLatin1Char('x'));
            // An empty value keeps 0x0, for which both QSize::isNull() and isValid() are true, so
            // isValid() cannot tell whether a size was given.
            int width = 0, height = 0;
            if (!value.isEmpty() && (sides.size() != 2 || !readInt(sides.at(0), &width) || !readInt(sides.at(1), &height))) {
                *error = QStringLiteral("Invalid size format (expected <width>x<height>): \"%1\"").arg(value);
                return false;
            }
            options.cameraSize = QSize(width, height);
        } else if (key == QLatin1String("camera_fps")) {
            ok = readInt(value, &options.cameraFps);
        } else if (key == QLatin1String("list_cameras")) {
            // Only ever switched on: list_camera_sizes=true asks for the list too, and a
            // list_cameras=false before or after it does not take that back.
            options.listCameras = options.listCameras || value == QLatin1String("true");
        } else if (key == QLatin1String("list_camera_sizes")) {
            options.listCameraSizes = value == QLatin1String("true");
            options.listCameras = options.listCameras || options.listCameraSizes;
        } else if (key == QLatin1String("cleanup")) {
            // The reverse of the other switches: any word but false keeps it on, whereas they need
            // exactly true.
            options.cleanup = value != QLatin1String("false");
        } else if (key == QLatin1String("video")) {
            video = value == QLatin1String("true");
        } else if (key == QLatin1String("control")) {
            options.control = value == QLatin1String("true");
        }
        if (!ok) {
            *error = QStringLiteral("Invalid value for %1: \"%2\"").arg(key, value);
            return false;
        }
    }
    // options.audio is assigned only further down, so in a listing's result it keeps its initial
    // value whatever audio= said.
    if (options.listCameras) {
        // A listing opens no connection: nothing else is checked.
        *result = options;
        return true;
    }
    if (!tunnelForward || !video) {
        *error = QStringLiteral("The simulated server serves video through a forward tunnel "
                                "(tunnel_forward=true)");
        return false;
    }
    if (audio && audioCodec != QLatin1String("aac")) {
        *error = QStringLiteral("The simulated server sends sound as AAC only (audio=false, or audio_codec=aac)");
        return false;
    }
    options.audio = audio;
    *result = options;
    return true;
}

QString ServerOptions::socketName() const
{
    // parse() accepts no negative scid, so a given one gets the suffix: 1a2b yields
    // scrcpy_00001a2b, eight lower-case hexadecimal digits padded with zeros.
    if (scid < 0)
        return QStringLiteral("scrcpy");
    return QStringLiteral("scrcpy_%1").arg(scid, 8, 16, QLatin1Char('0'));
}

QSize ServerOptions::videoSize(const QSize &screen) const
{
    // Clearing the low three bits rounds down to a multiple of 8: 1083 becomes 1080.
    int w = screen.width() & ~7;
    int h = screen.height() & ~7;
    if (maxSize > 0 && (w > maxSize || h > maxSize)) {
        const bool portrait = h > w;
        const int major = portrait ? h : w;
        const int minor = portrait ? w : h;
        // Keeps the aspect ratio and rounds to the nearest multiple of 8. A 1080x2400 screen with
        // maxSize 1024 gives 1080 * 1024 / 2400 = 460, plus 4 is 464, already a multiple, so the
        // video is 464x1024.
        const int scaledMinor = (minor * maxSize / major + 4) & ~7;
        w = portrait ? scaledMinor : maxSize;
        h = portrait ? maxSize : scaledMinor;
    }
    return {w, h};
}
