#pragma once
// The device list's rows against adb's listing, as pure functions: which rows stay, come, go
// or stay behind as "away", and which connections are to be prepared for streaming. No
// process or model here; DeviceList applies the result.
#include "devices/device.h"

#include <QStringList>
#include <QVector>

#include <functional>

namespace reconcile {

struct Listed {
    QString serial;
    DeviceState::State state = DeviceState::DEVICE;
};

struct Result {
    // The rows in order: kept rows keep their places, new ones come last.
    QVector<Device> devices;
    // Connections to prepare (server copy, then the property query), in listing order: new
    // ones listed ready and those that have just become ready (a phone whose user has just
    // allowed this computer must be prepared too, or it could never stream until replugged).
    QStringList ready;
    // Connections whose row went or came back: what was kept for them is forgotten.
    QStringList forgotten;
};

// Whether the phone (its own serial) has a stream that is not idle.
using Streaming = std::function<bool(const QString &phone)>;

// Brings `devices` in step with one listing.
Result apply(const QVector<Device> &devices, const QVector<Listed> &listing, const Streaming &streaming);

// Away rows whose stream has ended, or whose phone is listed again and has answered, go.
QVector<Device> pruneAway(const QVector<Device> &devices, const Streaming &streaming);

// Whether another connection of the same phone is a network one (the USB row then needs no
// switch to Wi-Fi).
bool hasWifiTwin(const QVector<Device> &devices, const Device &device);

} // namespace reconcile
