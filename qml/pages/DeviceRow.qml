import QtQuick 2.14
import "../widget"

// One phone in the device list: name, connection type, Tavimo code (or what the user must
// do), the stream and connection buttons and the audio buttons. A screen reader reads the
// row as its phone's name, type and code, then its buttons.
Rectangle {
    id: row

    property string deviceName
    property string connectType
    property string deviceState
    property string tavimoCode
    property string notice
    property int projectionState: 0
    property bool hasWifiDevice: false
    // The broadcaster plays this row's code; an addition to it is under way.
    property bool inObs: false
    property bool addingToObs: false
    property var columnWidths: [140, 60, 210, 270]

    signal actionClicked()
    signal connectionClicked()
    signal addToObsClicked()
    signal installAudioClicked()
    signal startAudioClicked()
    signal stopAudioClicked()

    readonly property bool authorized: deviceState === "device"
    readonly property string actionText: projectionState === 2 ? qsTr("Stop")
                                       : projectionState === 1 ? qsTr("Copy") : qsTr("Start")
    readonly property string typeText: connectType === "WiFi" ? qsTr("WiFi") : qsTr("USB")
    readonly property string codeText: authorized ? tavimoCode
                                                  : qsTr("Accept the prompt on the phone to allow USB debugging.")

    height: 100
    color: "transparent"

    Accessible.role: Accessible.ListItem
    Accessible.name: [deviceName, typeText, codeText, notice].filter(function (t) { return t !== "" }).join(", ")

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
        x: row.columnWidths[0] + row.columnWidths[1]
        width: row.columnWidths[2] - 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        XText {
            width: parent.width
            groupName: !row.authorized ? "style_red_14_semibold"
                                       : row.projectionState > 0 ? "style_color_14_semibold" : "style_light_14_regular"
            text: row.codeText
            // A code is one short line; the hint and the unauthorised text may take two.
            wrapMode: Text.WordWrap
            maximumLineCount: row.authorized ? 2 : 3
            elide: Text.ElideRight
        }

        Row {
            visible: row.authorized && row.projectionState > 0
            spacing: 8
            XButton {
                width: 96
                height: 22
                isSmall: true
                loading: row.addingToObs
                buttonText: qsTr("Add to OBS")
                Accessible.description: row.deviceName
                activeFocusOnTab: true
                Keys.onSpacePressed: clicked()
                onClicked: row.addToObsClicked()
            }
            XText {
                anchors.verticalCenter: parent.verticalCenter
                visible: row.inObs
                groupName: "style_color_14_semibold"
                text: qsTr("In OBS")
            }
        }

        XText {
            width: parent.width
            visible: row.notice !== ""
            groupName: "style_red_14_semibold"
            font.pixelSize: 12
            text: row.notice
            wrapMode: Text.WordWrap
            maximumLineCount: 3
            elide: Text.ElideRight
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
