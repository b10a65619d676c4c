import QtQuick 2.14
import "../widget"

// A short message over the middle of the window: green for success, red for failure. A new
// message replaces the one showing and starts its 3500 ms again.
Item {
    id: root

    readonly property bool shown: state === "shown"
    readonly property alias text: label.text
    readonly property alias color: box.color
    readonly property int showTime: 3500

    function showToast(text, isOk) {
        box.color = isOk === false ? "#ee4000" : "#20c160"
        label.text = text
        state = "shown"
        hideTimer.restart()
    }

    state: "hidden"

    Rectangle {
        id: box
        width: label.width + 32
        height: 32
        radius: 8
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: 48
        opacity: 0
        visible: opacity > 0

        Accessible.role: Accessible.AlertMessage
        Accessible.name: label.text

        XText {
            id: label
            anchors.centerIn: parent
            width: Math.min(implicitWidth, root.width - 80)
            elide: Text.ElideMiddle
            groupName: "style_white_14_semibold"
            Accessible.ignored: true
        }
    }

    Timer {
        id: hideTimer
        interval: root.showTime
        onTriggered: root.state = "hidden"
    }

    states: [
        State {
            name: "hidden"
            PropertyChanges { target: box; opacity: 0; anchors.verticalCenterOffset: 48 }
        },
        State {
            name: "shown"
            PropertyChanges { target: box; opacity: 1; anchors.verticalCenterOffset: 28 }
        }
    ]
    transitions: Transition {
        NumberAnimation { target: box; property: "opacity"; duration: 500 }
        NumberAnimation { target: box; property: "anchors.verticalCenterOffset"; duration: 500; easing.type: Easing.OutCubic }
    }
}
