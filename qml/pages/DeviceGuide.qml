import QtQuick 2.14
import QtGraphicalEffects 1.0
import "../widget"

// The guide layout, shown while no phone is connected: how to connect one. `warning` is
// shown under the note when something keeps phones from being found at all, and a missing
// capture server is offered for download or to be chosen.
Item {
    id: guide

    property string warning
    readonly property bool serverMissing: serverFile.path === ""

    signal chooseFileClicked()

    // The file may have come or gone while no phone was connected.
    onVisibleChanged: if (visible) serverFile.refresh()
    Component.onCompleted: serverFile.refresh()

    width: 680
    height: content.height

    Column {
        id: content
        width: parent.width
        spacing: 12

        XText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            groupName: "style_dark_18_bold"
            text: qsTr("Please connect your Android device to this computer with a usb cable.")
        }

        XText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            groupName: "style_light_14_regular"
            text: qsTr("Ultra HD Android cast screen to OBS, enjoy smooth live broadcast and recorded broadcast experience.")
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 48

            Item {
                width: phone.width + 24
                height: phone.height + 24

                Rectangle {
                    id: phone
                    anchors.centerIn: parent
                    width: 132
                    height: 240
                    radius: 18
                    color: "#ffffff"
                    border.width: 4
                    border.color: "#97c024"
                    layer.enabled: true
                    layer.effect: DropShadow {
                        radius: 12
                        samples: 25
                        color: "#9ED337"
                        transparentBorder: true
                    }

                    XImage {
                        anchors.centerIn: parent
                        groupName: "mainpage_android_img_color"
                        Accessible.name: qsTr("Android phone")
                    }
                }
            }

            Column {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8

                XText {
                    groupName: "style_dark_16_semibold"
                    text: qsTr("Note:")
                }
                XText {
                    groupName: "style_light_14_regular"
                    text: "•  " + qsTr("Turn on developer options and USB debugging.")
                }
                XText {
                    groupName: "style_light_14_regular"
                    text: "•  " + qsTr("Connect your device to this computer with a usb cable.")
                }

                // Beside the phone, where there is room for it.
                Item {
                    visible: guide.serverMissing
                    width: 1
                    height: 8
                }
                XText {
                    visible: guide.serverMissing
                    width: 400
                    wrapMode: Text.WordWrap
                    groupName: "style_red_14_semibold"
                    text: qsTr("The capture server (the scrcpy 3.0.2 server file) is missing. Download it, or choose the file if you have it.")
                }
                Row {
                    visible: guide.serverMissing
                    spacing: 8
                    XButton {
                        width: 120
                        height: 24
                        isSmall: true
                        buttonText: qsTr("Choose file…")
                        onClicked: guide.chooseFileClicked()
                    }
                    FetchPanel {
                        width: 272
                        fetch: downloads.server
                        what: qsTr("The capture server")
                    }
                }
            }
        }

        XText {
            width: parent.width
            visible: guide.warning !== ""
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            groupName: "style_red_14_semibold"
            text: guide.warning
        }
    }
}
