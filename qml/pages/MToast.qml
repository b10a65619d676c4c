import QtQuick 2.14
import "../widget"

// A message over the middle of the window: green for success, red for failure. A long text
// wraps and stays longer (3500 ms, or about 60 ms a character, whichever is more, up to
// 15 s). A new message replaces the one showing and starts its time again.
Item {
    id: root

    readonly property bool shown: state === "shown"
    readonly property alias text: label.text
    readonly property alias color: box.color
    readonly property int showTime: 3500
    readonly property int maxShowTime: 15000

    // How long a text stays: long enough to be read.
    function timeFor(text) {
        return Math.min(maxShowTime, Math.max(showTime, text.length * 60))
    }

    function showToast(text, isOk) {
        box.color = isOk === false ? "#ee4000" : "#20c160"
        label.text = text
        state = "shown"
        hideTimer.interval = timeFor(text)
        hideTimer.restart()
    }

    state: "hidden"

    Rectangle {
        id: box
        width: label.width + 32
        height: Math.max(32, label.height + 14)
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
            wrapMode: Text.WordWrap
            groupName: "style_white_14_semibold"
            Accessible.ignored: true
        }
    }

    Timer {
        id: hideTimer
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
