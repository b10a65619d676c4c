import QtQuick 2.14

// A check box drawn by the theme's check box pictures: disabled, half-selected, selected or
// not selected, each with its hover and press picture. Clicking emits clicked; the owner
// decides what checked becomes.
Item {
    id: root

    property bool checked: false
    property bool half: false

    signal clicked()

    width: 16
    height: 16

    Accessible.role: Accessible.CheckBox
    Accessible.checkable: true
    Accessible.checked: checked
    Accessible.onPressAction: if (enabled) root.clicked()
    Accessible.onToggleAction: if (enabled) root.clicked()

    // Keyboard: Tab reaches it, Space and Enter toggle it.
    activeFocusOnTab: enabled
    Keys.onSpacePressed: if (enabled) root.clicked()
    Keys.onReturnPressed: if (enabled) root.clicked()
    Keys.onEnterPressed: if (enabled) root.clicked()

    XFocusRing {}

    XImage {
        id: box
        objectName: "box"
        anchors.fill: parent
        enableMouse: true
        groupName: !root.enabled ? "checkbox_disable_icon" : root.half ? "checkbox_halfselect_icon"
                   : root.checked ? "checkbox_selected_icon" : "checkbox_unselect_icon"
        Accessible.ignored: true
        onClicked: root.clicked()
    }
}
