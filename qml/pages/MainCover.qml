import QtQuick 2.14
import "../widget"

// Lies over the main window while a dialog or the menu is open: dark under a dialog,
// transparent under the menu. It takes every mouse event, so nothing beneath reacts.
XRectangle {
    id: root

    function show(transparent) {
        groupName = transparent === false ? "main_window_cover" : "main_window_transparent_cover"
        visible = true
    }
    function hide() {
        visible = false
    }

    visible: false
    groupName: "main_window_transparent_cover"

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        cursorShape: Qt.ArrowCursor
        onClicked: root.clicked()
        onWheel: wheel.accepted = true
    }
}
