import QtQuick 2.14
import Toou2D 1.0

// A themed image (class XImage): source and size come from the theme group; with
// enableMouse it follows the mouse states (the group may give other pictures for them).
Image {
    id: root

    property string groupName
    property bool enableMouse: false
    property bool handCursor: true
    readonly property bool hovered: mouseArea.hovered

    signal clicked()
    signal entered()
    signal exited()

    smooth: true
    mipmap: true
    asynchronous: true
    antialiasing: true
    state: !enabled ? "disable" : enableMouse ? mouseArea.mouseState : "normal"

    Accessible.role: enableMouse ? Accessible.Button : Accessible.Graphic
    Accessible.ignored: !enableMouse && Accessible.name === ""
    Accessible.onPressAction: if (enableMouse && enabled) root.clicked()

    TThemeBinder {
        id: binder
        className: "XImage"
        groupName: root.groupName
        state: root.state
        stateAsynchronous: false
        property alias source: root.source
        property alias width: root.width
        property alias height: root.height
    }

    XMouseArea {
        id: mouseArea
        enabled: root.enableMouse
        handCursor: root.handCursor
        onClicked: root.clicked()
        onEntered: root.entered()
        onExited: root.exited()
    }
}
