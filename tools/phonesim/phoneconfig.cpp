/*
 * Turns a phone's settings into what the outside sees: its property list, the handshake banner,
 * and whether the capture server delivers sound. banner() reads its names from properties(), so an
 * overriding property reaches both. The mode table serves in both directions, from word to mode
 * and from mode to the banner's system name.
 */
#include "tools/phonesim/phoneconfig.h"

QMap<QString, QString> PhoneConfig::properties() const
{
    const QString sdkText = QString::number(sdk);
    // With the defaults this gives
    // google/panther/panther:13/TQ3A.230901.001/10750268:user/release-keys; %2 fills both places
    // with the device.
    const QString fingerprint = QStringLiteral("%1/%2/%2:%3/TQ3A.230901.001/10750268:user/release-keys")
                                    .arg(manufacturer.toLower(), device, release);
    QMap<QString, QString> props{
        {QStringLiteral("ro.boot.serialno"), serial},
        {QStringLiteral("ro.serialno"), serial},
        {QStringLiteral("ro.product.model"), model},
        {QStringLiteral("ro.product.brand"), manufacturer.toLower()},
        {QStringLiteral("ro.product.manufacturer"), manufacturer},
        {QStringLiteral("ro.product.name"), device},
        {QStringLiteral("ro.product.device"), device},
        {QStringLiteral("ro.product.cpu.abi"), QStringLiteral("arm64-v8a")},
        {QStringLiteral("ro.build.version.sdk"), sdkText},
        {QStringLiteral("ro.build.version.release"), release},
        {QStringLiteral("ro.build.version.security_patch"), QStringLiteral("2023-09-05")},
        {QStringLiteral("ro.build.id"), QStringLiteral("TQ3A.230901.001")},
        {QStringLiteral("ro.build.type"), QStringLiteral("user")},
        {QStringLiteral("ro.build.fingerprint"), fingerprint},
        {QStringLiteral("ro.hardware"), device},
        {QStringLiteral("ro.sf.lcd_density"), QStringLiteral("420")},
        {QStringLiteral("ro.debuggable"), QStringLiteral("0")},
        {QStringLiteral("persist.sys.timezone"), QStringLiteral("Europe/Berlin")},
        {QStringLiteral("sys.usb.state"), QStringLiteral("adb")},
        {QStringLiteral("wifi.interface"), QStringLiteral("wlan0")},
    };
    // Inserted last, because insert() replaces an existing key. The fingerprint was built from the
    // fields before this, so overriding ro.product.device does not change it.
    for (auto it = extraProperties.constBegin(); it != extraProperties.constEnd(); ++it)
        props.insert(it.key(), it.value());
    return props;
}

AudioAnswer PhoneConfig::audioAnswer(bool playback, QStringList *serverLines) const
{
    // A fixed answer wins over the version checks and adds no lines, even when it turns the sound
    // off.
    if (soundAnswer)
        return *soundAnswer;
    QStringList said;
    // The server's checks in its order: any sound, the playback source, then the start of
    // the capture, which Android 11 refuses to a process in the background.
    if (sdk < 30)
        said << QStringLiteral("[server] WARN: Audio disabled: it is not supported before Android 11");
    else if (playback && sdk < 33)
        said << QStringLiteral("[server] WARN: Audio disabled: audio playback capture source not supported before Android 13");
    else if (!playback && sdk == 30 && locked)
        said << QStringLiteral("[server] ERROR: Failed to start audio capture")
             << QStringLiteral("[server] ERROR: On Android 11, audio capture must be started in the foreground, make "
                               "sure that the device is unlocked when starting scrcpy.");
    if (serverLines)
        *serverLines << said;
    // A line is said exactly when sound is refused. A locked phone with sdk 30 gets Unsupported
    // and two lines for the default source, but one line for playback; with sdk 33 both sources
    // give Aac.
    return said.isEmpty() ? AudioAnswer::Aac : AudioAnswer::Unsupported;
}

namespace {

// A new Mode needs a row here, or modeByName() cannot find it and banner() calls it device.
const struct
{
    const char *name;
    PhoneConfig::Mode mode;
} modeNames[] = {
    {"device", PhoneConfig::Mode::Device},         {"recovery", PhoneConfig::Mode::Recovery},
    {"sideload", PhoneConfig::Mode::Sideload},     {"bootloader", PhoneConfig::Mode::Bootloader},
    {"offline", PhoneConfig::Mode::Offline},
};

} // namespace

// The match is exact, including case, and *found stays as it was when the word is unknown.
bool PhoneConfig::modeByName(const QString &name, Mode *found)
{
    for (const auto &entry : modeNames) {
        if (name == QLatin1String(entry.name)) {
            *found = entry.mode;
            return true;
        }
    }
    return false;
}

QByteArray PhoneConfig::banner() const
{
    // Offline has a row in the table for modeByName(), so without this return its word would be
    // sent as the system name.
    if (mode == Mode::Offline)
        return {};
    const char *system = "device";
    for (const auto &entry : modeNames) {
        if (entry.mode == mode)
            system = entry.name;
    }
    const QMap<QString, QString> props = properties();
    // Without shell_v2 in the features adb would fall back to the raw shell protocol and
    // lose the exit status; with it, "adb shell" returns the command's exit code.
    return QStringLiteral("%1::ro.product.name=%2;ro.product.model=%3;ro.product.device=%4;features=shell_v2")
        .arg(QLatin1String(system), props.value(QStringLiteral("ro.product.name")),
             props.value(QStringLiteral("ro.product.model")), props.value(QStringLiteral("ro.product.device")))
        .toUtf8();
}
