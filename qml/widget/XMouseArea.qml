import QtQuick 2.14
import Toou2D 1.0

// The hover and press handling the themed widgets share. The widget maps mouseState to its
// theme state: "hover" while the pointer is over it, "press" while a button is held.
MouseArea {
    property bool handCursor: true
    readonly property bool hovered: enabled && containsMouse
    readonly property string mouseState: pressed ? "press" : hovered ? "hover" : "normal"

    anchors.fill: parent
    hoverEnabled: true
    // A disabled mouse area keeps containsMouse and gets no leave when the pointer goes;
    // showing it again (it is hidden while disabled) asks where the pointer is now.
    visible: enabled
    cursorShape: handCursor ? TTheme.mouseAreaCursorShape : Qt.ArrowCursor
}
