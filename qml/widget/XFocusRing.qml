import QtQuick 2.14
import Toou2D 1.0

// The ring around the control that has the keyboard focus; its look is the theme's group
// "focus_ring" (class XRectangle). Put it inside the control: it follows the parent's focus,
// or `shown` where the focus lies on an inner item. A container that holds the focus only to
// pass Tab on (a dialog's body) is not a control and gets no ring.
Rectangle {
    id: ring

    property bool shown: parent.activeFocus && parent.activeFocusOnTab

    anchors.fill: parent
    anchors.margins: -3
    visible: shown
    color: "transparent"
    Accessible.ignored: true

    TThemeBinder {
        className: "XRectangle"
        groupName: "focus_ring"
        property alias color: ring.color
        property alias radius: ring.radius

        TThemeBinder {
            childName: "border"
            target: ring.border
        }
    }
}
