#include "tools/phonesim/phoneconfig.h"

QMap<QString, QString> PhoneConfig::properties() const
{
    const QString sdkText = QString::number(sdk);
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
    for (auto it = extraProperties.constBegin(); it != extraProperties.constEnd(); ++it)
        props.insert(it.key(), it.value());
    return props;
}

AudioAnswer PhoneConfig::audioAnswer() const
{
    return soundAnswer.value_or(sdk >= 30 ? AudioAnswer::Aac : AudioAnswer::Unsupported);
}

namespace {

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
