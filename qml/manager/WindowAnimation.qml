import QtQuick 2.14

// Opens and closes the main window: its opacity and the scale of its content run together,
// 0 -> 1 and 0.6 -> 1 on opening; closing runs the same backwards and then reports closed.
ParallelAnimation {
    id: root

    property var window
    property Item scaled
    property int duration: 320
    property bool closing: false

    signal opened()
    signal closed()

    function open() {
        closing = false
        window.opacity = 0
        window.visible = true
        restart()
    }
    function close() {
        closing = true
        restart()
    }

    onFinished: {
        if (closing) {
            window.visible = false
            closed()
        } else {
            opened()
        }
    }

    NumberAnimation {
        target: root.window
        property: "opacity"
        from: root.closing ? 1 : 0
        to: root.closing ? 0 : 1
        duration: root.duration
        easing.type: Easing.InOutQuart
    }
    NumberAnimation {
        target: root.scaled
        property: "scale"
        from: root.closing ? 1 : 0.6
        to: root.closing ? 0.6 : 1
        duration: root.duration
        easing.type: Easing.InOutQuart
    }
}
