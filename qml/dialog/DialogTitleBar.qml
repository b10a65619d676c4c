import QtQuick 2.14
import QtQuick.Window 2.14
import "../widget"

// The 36-high bar at the top of a dialog body: the centred title, a drag area that moves the
// dialog's window, and on Windows (where the dialogs are frameless) the close button.
Item {
    id: bar

    property string title: ""
    property bool showCloseButton: Qt.platform.os === "windows" || Qt.platform.os === "winrt"
    signal closeClicked()

    height: 36

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        onPressed: {
            if (bar.Window.window)
                bar.Window.window.startSystemMove();
        }
    }

    XText {
        anchors.centerIn: parent
        groupName: "style_dark_14_semibold"
        text: bar.title
        Accessible.role: Accessible.TitleBar
        Accessible.name: text
    }

    XImageButton {
        visible: bar.showCloseButton
        width: 24
        height: 24
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        groupName: "main_dialog_close_button"
        Accessible.name: qsTr("Close")
        onClicked: bar.closeClicked()
    }
}
