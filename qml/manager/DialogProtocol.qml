import QtQuick 2.14
import "shell.js" as Shell

// How dialogs appear over the main window: centred on it and, in the frameless shell,
// sliding 20 px and fading in over a dark cover; closing slides and fades them out and
// takes the cover away. Each dialog has at most one animation at a time: a new show or
// close stops the one still running. Animations are owned here and destroyed when done.
QtObject {
    id: root

    property var mainWindow
    property var cover
    property bool animated: false
    property int duration: 320
    property var _running: []

    function show(dialog) {
        dialog.x = mainWindow.x + (mainWindow.width - dialog.width) / 2
        var targetY = Shell.dialogTop(mainWindow.y, mainWindow.height, dialog.height, mainWindow.screen.virtualY)
        if (!animated) {
            dialog.y = targetY
            dialog.show()
            return
        }
        _start(dialog, targetY - 20, targetY, 0, 1, false)
        dialog.opacity = 0
        dialog.show()
        cover.show(false)
    }

    function close(dialog) {
        if (!animated) {
            dialog.hide()
            return
        }
        _start(dialog, dialog.y, dialog.y - 20, 1, 0, true)
    }

    function _start(dialog, fromY, toY, fromOpacity, toOpacity, hideAtEnd) {
        _stop(dialog)
        var animation = slide.createObject(root, {
            target: dialog, fromY: fromY, toY: toY,
            fromOpacity: fromOpacity, toOpacity: toOpacity, hideAtEnd: hideAtEnd
        })
        _running.push(animation)
        animation.start()
    }

    function _stop(dialog) {
        for (var i = _running.length - 1; i >= 0; --i) {
            if (_running[i].target === dialog) {
                var animation = _running[i]
                _running.splice(i, 1)
                animation.stop()
                animation.destroy()
            }
        }
    }

    function _finished(animation) {
        var i = _running.indexOf(animation)
        if (i < 0)
            return
        _running.splice(i, 1)
        if (animation.hideAtEnd) {
            if (cover.visible)
                cover.hide()
            animation.target.hide()
        }
        animation.destroy()
    }

    property Component slide: Component {
        ParallelAnimation {
            id: animation
            property var target
            property real fromY
            property real toY
            property real fromOpacity
            property real toOpacity
            property bool hideAtEnd
            NumberAnimation { target: animation.target; property: "y"; from: animation.fromY; to: animation.toY; duration: root.duration; easing.type: Easing.OutQuart }
            NumberAnimation { target: animation.target; property: "opacity"; from: animation.fromOpacity; to: animation.toOpacity; duration: root.duration; easing.type: Easing.OutQuart }
            onFinished: root._finished(animation)
        }
    }
}
