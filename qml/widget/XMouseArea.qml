import QtQuick 2.14
import Toou2D 1.0

// The hover and press handling the themed widgets share. The widget maps mouseState to its
// theme state: "hover" while the pointer is over it, "press" while a button is held.
MouseArea {
    property bool handCursor: true
    readonly property string mouseState: pressed ? "press" : containsMouse ? "hover" : "normal"

    anchors.fill: parent
    hoverEnabled: true
    cursorShape: handCursor ? TTheme.mouseAreaCursorShape : Qt.ArrowCursor
}
