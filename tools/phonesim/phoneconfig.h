#pragma once
// What one simulated phone is: its identity (serial, model, Android version and the
// other properties getprop lists), where it listens, and its test modes.
#include "tools/capturesim/captureserver.h"
#include "tools/phonesim/phonecameras.h"

#include <QHostAddress>
#include <QMap>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

struct PhoneConfig
{
    // How adb lists the phone: its handshake names the system that runs (a phone started
    // into recovery, sideload or its bootloader), or it never answers the handshake (offline).
    enum class Mode { Device, Recovery, Sideload, Bootloader, Offline };

    QString serial = QStringLiteral("TAVSIM000001");
    QString model = QStringLiteral("Pixel 7");
    QString manufacturer = QStringLiteral("Google");
    QString device = QStringLiteral("panther");
    int sdk = 33;
    QString release = QStringLiteral("13");
    QSize screenSize = QSize(1080, 2400);
    // Extra or overriding properties, key to value.
    QMap<QString, QString> extraProperties;

    // TCP port of the USB-like transport on 127.0.0.1; 0 lets the system choose.
    quint16 port = 0;
    // Port of the adb server to announce the phone to (host:emulator); 0 announces nothing.
    quint16 adbServerPort = 0;
    // The phone's Wi-Fi address: what ifconfig wlan0 shows and where "tcpip" listens. Null
    // when the phone has joined no Wi-Fi network.
    QHostAddress wifiAddress = QHostAddress(QStringLiteral("127.0.0.2"));

    // Answer the handshake with an authentication request only, never accepting a key.
    bool unauthorized = false;
    Mode mode = Mode::Device;
    // The sndcpy app opens its socket this long after "am start", as the real app does; until
    // then a forwarded connection is accepted by adb and closed at once.
    int soundStartDelayMs = 1000;
    // After "tcpip" adbd restarts: for this long its Wi-Fi address refuses connections.
    int wifiRestartMs = 1500;
    // The first this many getprop commands are refused (adb says "error: closed"), as right
    // after the user allowed the computer.
    int getpropFailures = 0;
    // Drop off the bus this many milliseconds after starting; negative never.
    int disappearAfterMs = -1;
    // What the capture server answers on its audio connection; unset: as the Android version
    // and the sound source allow (see audioAnswer()).
    std::optional<AudioAnswer> soundAnswer;
    // The cameras the capture server lists and records from (Android 12, sdk 31, and later).
    PhoneCameras cameras;
    // A camera stream loses its camera to another app this long after it started: the server
    // says "Camera disconnected" and the stream ends. Negative: never.
    int cameraTakenAfterMs = -1;
    // The screen is locked: on Android 11 the capture server cannot start capturing sound
    // from its default source (it must start in the foreground there).
    bool locked = false;

    // Every property getprop lists, sorted by key.
    QMap<QString, QString> properties() const;
    // The capture server's answer to audio=true with the playback source or the default one:
    // soundAnswer when set, else as the 3.0.2 server decides on this phone. When it turns the
    // sound off it says why: its lines are added to `serverLines` (for its standard error).
    AudioAnswer audioAnswer(bool playback, QStringList *serverLines = nullptr) const;
    // The identity text of the handshake reply; empty for a phone that never answers it.
    QByteArray banner() const;
    // The mode named by its word ("device", "recovery", "sideload", "bootloader",
    // "offline"); false for any other word.
    static bool modeByName(const QString &name, Mode *mode);
};
