/*
 * Works out new rows from the old ones and a fresh adb listing, without changing its inputs. apply
 * first drops the entries that do not count, then walks the old rows, then appends connections it
 * has not seen, and finally lets pruneAway retire away rows that are no longer needed. The order
 * of the old rows is kept throughout.
 */
#include "devices/reconcile.h"

namespace reconcile {

namespace {

const Device *findSerial(const QVector<Device> &devices, const QString &serial)
{
    for (const Device &d : devices) {
        if (d.serial == serial)
            return &d;
    }
    return nullptr;
}

// adb keeps a network connection that went away listed as offline while it tries to
// reconnect: that phone has left, it gets no row. A USB phone listed offline keeps its.
bool counts(const Listed &entry)
{
    // A network connection's serial is host:port, so the colon tells it from a USB one.
    return !(entry.state == DeviceState::OFFLINE && entry.serial.contains(QLatin1Char(':')));
}

} // namespace

Result apply(const QVector<Device> &devices, const QVector<Listed> &listing, const Streaming &streaming)
{
    QVector<Listed> entries;
    for (const Listed &entry : listing) {
        if (counts(entry))
            entries << entry;
    }
    // Writes `*state` only when it returns true; the caller's variable is uninitialised until
    // then.
    const auto listedState = [&entries](const QString &serial, DeviceState::State *state) {
        for (const Listed &entry : entries) {
            if (entry.serial == serial) {
                *state = entry.state;
                return true;
            }
        }
        return false;
    };

    Result result;
    for (Device device : devices) {
        DeviceState::State state;
        if (!listedState(device.serial, &state)) {
            // A row already away is kept here without asking about its stream, since pruneAway
            // decides that at the end. Its serial was added to `forgotten` when it first went
            // away, so it is not added again.
            if (device.away || (device.named && streaming(device.phone))) {
                if (!device.away)
                    result.forgotten << device.serial;
                device.away = true;
                result.devices << device;
            } else {
                result.forgotten << device.serial;
            }
            continue;
        }
        if (device.away) {
            // Back on the same connection: it is prepared and asked again, like a new one.
            device.away = false;
            // Clearing `named` also keeps this row from counting as an answered connection in
            // pruneAway and hasWifiTwin.
            device.named = false;
            device.state = state;
            if (state == DeviceState::DEVICE)
                result.ready << device.serial;
        } else if (device.state != state) {
            // Only the change to DEVICE makes a row ready. Going from OFFLINE to DEVICE adds the
            // serial once; the next listing, still DEVICE, adds nothing.
            device.state = state;
            if (state == DeviceState::DEVICE)
                result.ready << device.serial;
        }
        result.devices << device;
    }
    for (const Listed &entry : entries) {
        if (findSerial(devices, entry.serial))
            continue;
        Device device;
        device.serial = entry.serial;
        // The connection's serial fills `phone` at first, so the field is not empty for the
        // comparisons below.
        device.phone = entry.serial;
        device.state = entry.state;
        result.devices << device;
        if (entry.state == DeviceState::DEVICE)
            result.ready << entry.serial;
    }
    result.devices = pruneAway(result.devices, streaming);
    return result;
}

QVector<Device> pruneAway(const QVector<Device> &devices, const Streaming &streaming)
{
    QVector<Device> kept;
    for (const Device &device : devices) {
        if (device.away) {
            if (!streaming(device.phone))
                continue;
            // The other row must be named, because before that its `phone` may be just a
            // connection serial. The away row cannot match itself, as away rows are excluded.
            const bool back = std::any_of(devices.begin(), devices.end(), [&device](const Device &other) {
                return !other.away && other.named && other.phone == device.phone;
            });
            if (back)
                continue;
        }
        kept << device;
    }
    return kept;
}

bool hasWifiTwin(const QVector<Device> &devices, const Device &device)
{
    return std::any_of(devices.begin(), devices.end(), [&device](const Device &other) {
        // Matching `device.serial` too finds the twin of a USB row by the serial it is plugged in
        // under, whatever its own `phone` holds.
        return other.serial != device.serial && !other.away && other.connection() == Device::WIFI && other.named
               && (other.phone == device.phone || other.phone == device.serial);
    });
}

} // namespace reconcile
