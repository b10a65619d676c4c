#pragma once
// The states adb lists a phone in, by name for the scripts ("DeviceState.NO_PERMISSIONS").
// Only DEVICE can stream; each other state has its own advice to the user.
#include <QObject>

class DeviceState
{
    Q_GADGET
public:
    enum State {
        DEVICE = 0,
        UNAUTHORIZED = 1,
        // "no permissions (missing udev rules? ...)": this user may not open the USB device.
        NO_PERMISSIONS = 2,
        OFFLINE = 3,
        AUTHORIZING = 4,
        RECOVERY = 5,
        SIDELOAD = 6,
        BOOTLOADER = 7,
        CONNECTING = 8,
        // A state word this adb version has and we do not know.
        UNKNOWN = 9,
    };
    Q_ENUM(State)
};

// "import DeviceState 1.0" then gives DeviceState.<name>; the type cannot be created.
void registerDeviceState();
