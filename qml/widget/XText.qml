import QtQuick 2.14
import Toou2D 1.0

// A themed text (class XText): colour, opacity, size and font come from the style group.
// The theme's family number picks one of the three interface fonts; 4 also makes it bold.
// With enableMouse it follows the mouse states and acts as a link or button.
Text {
    id: root

    property string groupName
    property bool enableMouse: false
    property bool handCursor: true
    property alias underline: root.font.underline
    property int family: 1
    readonly property bool hovered: mouseArea.hovered

    signal clicked()
    signal entered()
    signal exited()

    state: !enabled ? "disable" : enableMouse ? mouseArea.mouseState : "normal"

    font.family: XFonts.loaderFor(family).name
    font.weight: XFonts.weightFor(family)
    font.bold: family === 4

    Accessible.role: enableMouse ? Accessible.Button : Accessible.StaticText
    Accessible.name: text
    Accessible.onPressAction: if (enableMouse && enabled) root.clicked()

    // Keyboard: Tab reaches it, Space and Enter press it.
    activeFocusOnTab: enableMouse && enabled
    Keys.onSpacePressed: if (enableMouse && enabled) root.clicked()
    Keys.onReturnPressed: if (enableMouse && enabled) root.clicked()
    Keys.onEnterPressed: if (enableMouse && enabled) root.clicked()

    TThemeBinder {
        id: binder
        className: "XText"
        groupName: root.groupName
        state: root.state
        stateAsynchronous: false
        property alias color: root.color
        property alias opacity: root.opacity
        property alias pixelSize: root.font.pixelSize
        property alias family: root.family
        property alias weight: root.font.weight
        property alias bold: root.font.bold
    }

    XFocusRing {}

    XMouseArea {
        id: mouseArea
        enabled: root.enableMouse
        handCursor: root.handCursor
        onClicked: root.clicked()
        onEntered: root.entered()
        onExited: root.exited()
    }
}
