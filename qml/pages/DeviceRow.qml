import QtQuick 2.14
import DeviceState 1.0
import "../widget"

// One phone in the device list: name, connection type, Tavimo code (or what the user must
// do), the stream and connection buttons and the audio buttons. A screen reader reads the
// row as its phone's name, type and code, then its buttons.
Rectangle {
    id: row

    property string deviceName
    property string connectType
    property int deviceState: DeviceState.DEVICE
    property string tavimoCode
    property string notice
    // Whether this phone's sound is starting or playing; "" otherwise.
    property string audioNote
    // The notice says the capture server file is missing: offer to choose it.
    property bool offerChooseFile: false
    property int projectionState: 0
    property bool hasWifiDevice: false
    property var columnWidths: [140, 60, 210, 270]

    signal actionClicked()
    signal connectionClicked()
    signal installAudioClicked()
    signal startAudioClicked()
    signal stopAudioClicked()
    signal chooseFileClicked()
    signal noticeClicked()

    readonly property bool authorized: deviceState === DeviceState.DEVICE
    readonly property string actionText: projectionState === 2 ? qsTr("Stop")
                                       : projectionState === 1 ? qsTr("Copy") : qsTr("Start")
    readonly property string typeText: connectType === "WiFi" ? qsTr("WiFi") : qsTr("USB")
    readonly property string codeText: authorized ? tavimoCode : stateAdvice.text

    // Grows to show a state's advice whole, or the "Choose file…" offer; a long notice takes
    // two lines and opens in full when pressed.
    height: authorized && !offerChooseFile ? 100 : Math.max(100, textColumn.height + 16)
    color: "transparent"

    DeviceStateAdvice {
        id: stateAdvice
        state: row.deviceState
    }

    Accessible.role: Accessible.ListItem
    Accessible.name: [deviceName, typeText, codeText, audioNote, notice].filter(function (t) { return t !== "" }).join(", ")

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: "#EDEDF3"
    }

    XText {
        x: 16
        width: row.columnWidths[0] - 24
        anchors.verticalCenter: parent.verticalCenter
        groupName: "style_dark_14_semibold"
        text: row.deviceName
        elide: Text.ElideRight
    }

    XText {
        x: row.columnWidths[0]
        width: row.columnWidths[1] - 8
        anchors.verticalCenter: parent.verticalCenter
        groupName: "style_light_14_regular"
        text: row.typeText
    }

    Column {
        id: textColumn
        x: row.columnWidths[0] + row.columnWidths[1]
        width: row.columnWidths[2] - 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        XText {
            width: parent.width
            groupName: !row.authorized ? "style_red_14_semibold"
                                       : row.projectionState > 0 ? "style_color_14_semibold" : "style_light_14_regular"
            text: row.codeText
            // A code is one short line; a state's advice is read whole.
            wrapMode: Text.WordWrap
        }

        XText {
            width: parent.width
            visible: row.audioNote !== ""
            groupName: "style_color_14_semibold"
            font.pixelSize: 12
            text: row.audioNote
            wrapMode: Text.WordWrap
        }

        XText {
            width: parent.width
            visible: row.notice !== ""
            groupName: "style_red_14_semibold"
            font.pixelSize: 12
            text: row.notice
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
            enableMouse: truncated
            onClicked: row.noticeClicked()
        }

        XButton {
            visible: row.offerChooseFile
            width: 120
            height: 24
            isSmall: true
            buttonText: qsTr("Choose file…")
            Accessible.description: row.deviceName
            onClicked: row.chooseFileClicked()
        }
    }

    Column {
        x: row.columnWidths[0] + row.columnWidths[1] + row.columnWidths[2]
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8

        Row {
            spacing: 8
            XButton {
                width: 120
                height: 28
                buttonText: row.actionText
                isRedBtn: row.projectionState === 2
                enabled: row.authorized
                Accessible.description: row.deviceName
                onClicked: row.actionClicked()
            }
            XButton {
                width: 120
                height: 28
                minorButton: true
                readonly property bool alreadyOnWifi: row.connectType === "USB" && row.hasWifiDevice
                buttonText: row.connectType === "WiFi" ? qsTr("USB Connection") : qsTr("WiFi Connection")
                // A phone already connected over the network needs no second switch. Qt Quick
                // does not tell a screen reader that a button is disabled: the description does.
                enabled: row.authorized && !alreadyOnWifi
                Accessible.description: alreadyOnWifi ? qsTr("Already connected over Wi-Fi") : row.deviceName
                onClicked: row.connectionClicked()
            }
        }

        Row {
            spacing: 8
            XButton {
                width: 82
                height: 22
                isSmall: true
                buttonText: qsTr("Install Audio")
                enabled: row.authorized
                Accessible.description: row.deviceName
                onClicked: row.installAudioClicked()
            }
            XButton {
                width: 82
                height: 22
                isSmall: true
                buttonText: qsTr("Start Audio")
                enabled: row.authorized
                Accessible.description: row.deviceName
                onClicked: row.startAudioClicked()
            }
            XButton {
                width: 82
                height: 22
                isSmall: true
                isRedBtn: true
                buttonText: qsTr("Stop Audio")
                Accessible.description: row.deviceName
                onClicked: row.stopAudioClicked()
            }
        }
    }
}
