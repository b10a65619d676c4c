import QtQuick 2.14
import QtGraphicalEffects 1.14
import "corners.js" as Corners

// Clips contentItem to rounded corners. With all four corners one rounded rectangle is the
// mask; with a subset the mask is two straight strips plus four corner pieces, rounded only
// where selected. Optional mouse states as in XRectangle.
Item {
    id: root

    property Item contentItem
    property real radius: 0
    property int radiusCorners: Qt.AlignLeft | Qt.AlignRight | Qt.AlignTop | Qt.AlignBottom
    readonly property var corners: Corners.selected(radiusCorners)
    readonly property bool allCorners: corners.topLeft && corners.topRight
                                       && corners.bottomLeft && corners.bottomRight
    property bool enableMouse: false
    property bool handCursor: true

    signal clicked()
    signal entered()
    signal exited()

    state: !enabled ? "disable" : enableMouse ? mouseArea.mouseState : "normal"

    Accessible.role: Accessible.Button
    Accessible.ignored: !enableMouse
    Accessible.onPressAction: if (enableMouse && enabled) root.clicked()

    // The content is drawn only through the mask.
    onContentItemChanged: {
        if (!contentItem)
            return;
        contentItem.parent = root;
        contentItem.anchors.fill = root;
        contentItem.visible = false;
    }

    OpacityMask {
        anchors.fill: parent
        source: root.contentItem
        maskSource: mask
    }

    Item {
        id: mask
        anchors.fill: parent
        visible: false

        Rectangle {
            anchors.fill: parent
            visible: root.allCorners
            radius: root.radius
        }
        Rectangle {
            visible: !root.allCorners
            x: root.radius
            width: parent.width - 2 * root.radius
            height: parent.height
        }
        Rectangle {
            visible: !root.allCorners
            y: root.radius
            width: parent.width
            height: parent.height - 2 * root.radius
        }
        Repeater {
            model: [
                { name: "topLeft", left: true, top: true },
                { name: "topRight", left: false, top: true },
                { name: "bottomLeft", left: true, top: false },
                { name: "bottomRight", left: false, top: false }
            ]
            // A corner piece: the matching quarter of a circle, or a plain square.
            Item {
                visible: !root.allCorners
                width: root.radius
                height: root.radius
                x: modelData.left ? 0 : root.width - width
                y: modelData.top ? 0 : root.height - height
                clip: true
                Rectangle {
                    width: 2 * root.radius
                    height: 2 * root.radius
                    x: modelData.left ? 0 : -root.radius
                    y: modelData.top ? 0 : -root.radius
                    radius: root.corners[modelData.name] ? root.radius : 0
                }
            }
        }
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
