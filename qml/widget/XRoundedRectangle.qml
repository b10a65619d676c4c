import QtQuick 2.14
import "corners.js" as Corners

// A themed rectangle with only some corners rounded: each corner not selected by
// radiusCorners is covered by a square of the rectangle's colour.
XRectangle {
    id: root

    property int radiusCorners: Qt.AlignLeft | Qt.AlignRight | Qt.AlignTop | Qt.AlignBottom
    readonly property var corners: Corners.selected(radiusCorners)

    Repeater {
        model: [
            { name: "topLeft", left: true, top: true },
            { name: "topRight", left: false, top: true },
            { name: "bottomLeft", left: true, top: false },
            { name: "bottomRight", left: false, top: false }
        ]
        Rectangle {
            visible: !root.corners[modelData.name] && root.radius > 0
            width: root.radius
            height: root.radius
            x: modelData.left ? 0 : root.width - width
            y: modelData.top ? 0 : root.height - height
            color: root.color
        }
    }
}
