import QtQuick 2.14
import Toou2D 1.0

// A picture on a coloured face (class XImageButton). The theme gives a picture and a face
// colour for each of the states normal, hover, press and disable; disabled, the picture is
// dimmed. The face fades between normal and hover.
Rectangle {
    id: root

    property string groupName
    property url source
    property url hoverSource
    property url pressSource
    property url disableSource
    property color normalColor: "transparent"
    property color hoverColor: "transparent"
    property color pressColor: "transparent"
    property color disableColor: "transparent"
    property alias imageWidth: image.width
    property alias imageHeight: image.height
    // Set by the mouse; the widget's state is "disable" whenever it is disabled.
    property string mouseState: "normal"

    signal clicked()
    signal entered()
    signal exited()

    width: 28
    height: 28
    radius: 4
    state: enabled ? mouseState : "disable"

    Accessible.role: Accessible.Button
    Accessible.onPressAction: if (enabled) root.clicked()

    // Keyboard: Tab reaches it, Space and Enter press it.
    activeFocusOnTab: enabled && visible
    Keys.onSpacePressed: if (enabled) root.clicked()
    Keys.onReturnPressed: if (enabled) root.clicked()
    Keys.onEnterPressed: if (enabled) root.clicked()

    states: [
        State { name: "normal"; PropertyChanges { target: root; color: root.normalColor } PropertyChanges { target: image; source: root.source } },
        State { name: "hover"; PropertyChanges { target: root; color: root.hoverColor } PropertyChanges { target: image; source: root.hoverSource } },
        State { name: "press"; PropertyChanges { target: root; color: root.pressColor } PropertyChanges { target: image; source: root.pressSource } },
        State { name: "disable"; PropertyChanges { target: root; color: root.disableColor } PropertyChanges { target: image; source: root.disableSource; opacity: 0.32 } }
    ]
    transitions: Transition {
        from: "normal,hover"
        to: "normal,hover"
        ColorAnimation { target: root; property: "color"; duration: 250 }
    }

    TThemeBinder {
        id: binder
        className: "XImageButton"
        groupName: root.groupName
        state: root.state
        stateAsynchronous: false
        property alias source: root.source
        property alias hoverSource: root.hoverSource
        property alias pressSource: root.pressSource
        property alias disableSource: root.disableSource
        property alias color: root.normalColor
        property alias hoverColor: root.hoverColor
        property alias pressColor: root.pressColor
        property alias disableColor: root.disableColor
        property alias radius: root.radius
    }

    Image {
        id: image
        objectName: "image"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, root.width)
        height: Math.min(implicitHeight, root.height)
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
    }

    XFocusRing {}

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        // Hidden while disabled, so a pointer that leaves meanwhile does not stay "hover".
        visible: enabled
        cursorShape: Qt.PointingHandCursor
        onEntered: { root.mouseState = "hover"; root.entered(); }
        onExited: { root.mouseState = "normal"; root.exited(); }
        // Each change of the pressed condition flips between "press" and "normal".
        onPressedChanged: root.mouseState = pressed ? "press" : "normal"
        onClicked: root.clicked()
    }
}
