#pragma once
// One adb connection of a phone as the device list keeps it: what adb lists, what the phone
// said about itself, and what the row was last told. Plain data; DeviceList owns the rows.
#include "adb/devicestate.h"
#include "devices/problem.h"

#include <QObject>
#include <QString>

struct Device {
    Q_GADGET
public:
    // How adb reaches the phone; QML reads Device.USB and Device.WIFI.
    enum Connection { USB, WIFI };
    Q_ENUM(Connection)

    // adb's serial of the connection ("emulator-5554", "10.0.0.7:5555").
    QString serial;
    // The phone's own serial, which keys its stream and code; the adb serial until the phone
    // answers, and for good when the phone has none.
    QString phone;
    // The phone's model; "" until it answers.
    QString name;
    // The phone has answered the property query: its own serial is known.
    bool named = false;
    QString androidVersion;
    DeviceState::State state = DeviceState::DEVICE;
    // The connection went while its phone's stream was on: the row stays until the phone is
    // back or the stream ends.
    bool away = false;
    // The last thing the user was told about this phone, until its next Start.
    Problem::Kind problem = Problem::NO_PROBLEM;
    QString problemDetail;
    // The row offers "Choose file…" and Download for the capture server.
    bool offerServerFile = false;
    // The row offers to download the sound app.
    bool offerSoundApp = false;

    Connection connection() const { return serial.contains(QLatin1Char(':')) ? WIFI : USB; }
    // What the row's title says.
    QString title() const { return name.isEmpty() ? serial : name; }

    bool operator==(const Device &other) const;
    bool operator!=(const Device &other) const { return !(*this == other); }
};
