import QtQuick 2.14
import "../widget"

// The first page until the device list is built: says plainly what comes next.
Item {
    Column {
        anchors.centerIn: parent
        width: parent.width - 96
        spacing: 12

        XImage {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 80
            height: 80
            groupName: "app_logo_icon"
        }
        XText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            groupName: "style_dark_18_bold"
            text: qsTr("The device list comes next")
        }
        XText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            groupName: "style_light_14_regular"
            text: qsTr("This version does not list phones or start streams yet. The menu above already offers settings, language, update check and about.")
        }
    }
}
