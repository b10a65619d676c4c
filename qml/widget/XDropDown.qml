import QtQuick 2.14

// A 220 x 32 drop-down field: shows `text`, asks for its list with `opened` when clicked or
// when Space or Enter is pressed on it. `active` is true while its list is open.
XRectangle {
    id: dropDown

    property string text: ""
    property bool active: false
    property string accessibleName: ""
    signal opened()

    width: 220
    height: 32
    radius: 8
    groupName: active ? "dropdown_border_color_active" : "dropdown_border_color"
    border.width: 1
    enableMouse: false

    Accessible.ignored: false
    Accessible.role: Accessible.ComboBox
    Accessible.name: accessibleName
    Accessible.description: text
    Accessible.onPressAction: dropDown.opened()

    // Keyboard: Tab reaches it (its mouse look is its own, so not through enableMouse).
    activeFocusOnTab: enabled
    Keys.onSpacePressed: dropDown.opened()
    Keys.onReturnPressed: dropDown.opened()
    Keys.onEnterPressed: dropDown.opened()

    // Hover highlight, faded in and out.
    Rectangle {
        anchors.fill: parent
        radius: 8
        color: "#EDFFF6"
        border.width: 1
        border.color: "#02C160"
        opacity: mouse.containsMouse ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 300 } }
    }

    XText {
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.right: arrow.left
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        groupName: "style_dark_14_semibold"
        elide: Text.ElideMiddle
        text: dropDown.text
    }

    XImage {
        id: arrow
        width: 22
        height: 22
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        groupName: "setting_dropdown_icon"
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: dropDown.opened()
    }
}
