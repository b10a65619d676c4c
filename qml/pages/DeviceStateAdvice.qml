import QtQuick 2.14
import DeviceState 1.0

// What a row says for a phone adb lists in a state other than DEVICE: what the state means
// and what the user does about it.
QtObject {
    property int state: DeviceState.DEVICE

    readonly property string text: {
        switch (state) {
        case DeviceState.DEVICE:
            return ""
        case DeviceState.UNAUTHORIZED:
            return qsTr("Accept the prompt on the phone to allow USB debugging.")
        case DeviceState.NO_PERMISSIONS:
            return qsTr("This computer may not open the phone over USB (no udev rule for it). Install the package android-sdk-platform-tools-common (sudo apt install android-sdk-platform-tools-common) or add a udev rule for the phone, then unplug it and plug it in again.")
        case DeviceState.OFFLINE:
            return qsTr("The phone is offline: adb cannot talk to it. Unplug it and plug it in again. Streaming needs the phone started normally with USB debugging on.")
        case DeviceState.AUTHORIZING:
            return qsTr("adb is still checking this computer's key with the phone. Unlock the phone and wait a moment.")
        case DeviceState.RECOVERY:
            return qsTr("The phone is in recovery mode. Streaming needs the phone started normally with USB debugging on.")
        case DeviceState.SIDELOAD:
            return qsTr("The phone is in sideload mode. Streaming needs the phone started normally with USB debugging on.")
        case DeviceState.BOOTLOADER:
            return qsTr("The phone is in its bootloader. Streaming needs the phone started normally with USB debugging on.")
        case DeviceState.CONNECTING:
            return qsTr("adb is connecting to the phone. Wait a moment.")
        }
        return qsTr("adb cannot use the phone in its current state. Streaming needs the phone started normally with USB debugging on.")
    }
}
