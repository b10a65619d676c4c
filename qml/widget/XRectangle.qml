import QtQuick 2.14
import Toou2D 1.0

// A themed rectangle (class XRectangle): colour, opacity, radius, size and border come from
// the theme group; with enableMouse it follows the mouse states and acts as a button.
Rectangle {
    id: root

    property string groupName
    property bool enableMouse: false
    property bool handCursor: true
    // A double-click gives one clicked instead of two (for a button whose press changes what
    // the next press does).
    property bool doubleClickIsOne: false
    readonly property bool hovered: mouseArea.hovered

    signal clicked()
    signal entered()
    signal exited()

    state: !enabled ? "disable" : enableMouse ? mouseArea.mouseState : "normal"

    Accessible.role: Accessible.Button
    Accessible.ignored: !enableMouse
    Accessible.onPressAction: if (enableMouse && enabled) root.clicked()

    // Keyboard: Tab reaches it, Space and Enter press it.
    activeFocusOnTab: enableMouse && enabled
    Keys.onSpacePressed: if (enableMouse && enabled) root.clicked()
    Keys.onReturnPressed: if (enableMouse && enabled) root.clicked()
    Keys.onEnterPressed: if (enableMouse && enabled) root.clicked()

    TThemeBinder {
        id: binder
        className: "XRectangle"
        groupName: root.groupName
        state: root.state
        stateAsynchronous: false
        property alias color: root.color
        property alias opacity: root.opacity
        property alias radius: root.radius
        property alias width: root.width
        property alias height: root.height

        TThemeBinder {
            childName: "border"
            target: root.border
        }
    }

    XFocusRing {}

    XMouseArea {
        id: mouseArea
        enabled: root.enableMouse
        handCursor: root.handCursor
        onClicked: root.clicked()
        // Handled here, the second press of a double-click makes no clicked of its own.
        onDoubleClicked: if (!root.doubleClickIsOne) root.clicked()
        onEntered: root.entered()
        onExited: root.exited()
    }
}
