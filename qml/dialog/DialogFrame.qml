import QtQuick 2.14
import QtQuick.Window 2.14
import QtGraphicalEffects 1.14
import "../widget"

// The frame the shell's dialogs share: a green body with the dialog bar (centred title; a
// close button in the frameless shell, whose system frame is missing) and a white panel
// that holds the dialog's content and grows with it. The system's close request is refused
// and reported as closeRequested, so every way out runs the owner's close handling.
Window {
    id: root

    default property alias content: panel.data
    // The bar's caption; the message box keeps its own title for the message's heading.
    property string barTitle: title
    property int bodyWidth: 576
    property int panelBottomMargin: 24
    // Room above and below the body, for lists that drop out of it.
    property int extraRoom: 0
    readonly property bool frameless: Qt.platform.os === "windows" || Qt.platform.os === "winrt"
    readonly property int shadowMargin: frameless ? 8 : 0

    signal closeRequested()

    width: body.width + 2 * shadowMargin
    height: body.height + 2 * shadowMargin + 2 * extraRoom
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    visible: false
    color: frameless ? "transparent" : "#9ED337"
    flags: frameless ? Qt.Dialog | Qt.FramelessWindowHint : Qt.Dialog
    modality: Qt.ApplicationModal

    onClosing: {
        close.accepted = false
        root.closeRequested()
    }

    // Tab moves on from the item that has the focus: the dialog starts with its body's. The
    // window asks for the keyboard, which would otherwise stay with the main window; a window
    // not yet active keeps no active focus item, so the body takes it again once it is.
    onVisibleChanged: {
        if (visible) {
            body.forceActiveFocus()
            requestActivate()
        }
    }
    onActiveChanged: {
        if (active && (activeFocusItem === null || activeFocusItem === contentItem))
            body.forceActiveFocus()
    }

    // Escape closes the dialog as its close button does.
    Shortcut {
        sequence: StandardKey.Cancel
        onActivated: root.closeRequested()
    }

    DropShadow {
        visible: root.frameless
        anchors.fill: body
        source: body
        color: "#22000000"
        radius: 8
        samples: 17
    }

    XRectangle {
        id: body
        x: root.shadowMargin
        y: root.shadowMargin + root.extraRoom
        width: root.bodyWidth
        height: bar.height + panel.height + 16
        groupName: "main_dialog_layout_bg"

        DialogTitleBar {
            id: bar
            width: parent.width
            title: root.barTitle
            showCloseButton: root.frameless
            onCloseClicked: root.closeRequested()
        }

        Rectangle {
            id: panel
            x: 16
            anchors.top: bar.bottom
            width: parent.width - 2 * 16
            height: childrenRect.y + childrenRect.height + root.panelBottomMargin
            radius: body.radius
            color: "#ffffff"
        }
    }
}
