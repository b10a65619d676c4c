import QtQuick 2.14
import "../widget"

// The shared message box: an icon, a title (the window's own title), a message and one or
// two buttons. Owners set boxId and pageId to tell their answers apart. Every way out
// closes the box first and then reports which way was taken.
DialogFrame {
    id: root

    property alias icon: iconImage
    property alias leftButton: leftBtn
    property alias rightButton: rightBtn
    property alias tips: tipsLabel.text
    property int boxId: 0
    property int pageId: 0

    signal leftButtonClick()
    signal rightButtonClick()
    signal closeButtonClick()

    barTitle: main_window.mainTitle
    onCloseRequested: {
        main_window.closeDialog(root)
        root.closeButtonClick()
    }
    onVisibleChanged: {
        if (!visible) {
            leftBtn.minorButton = false
            rightBtn.minorButton = false
        }
    }

    XImage {
        id: iconImage
        x: 24
        y: 24
        width: 60
        height: 60
        groupName: "dialog_info_icon"
    }

    XText {
        id: titleLabel
        anchors.left: iconImage.right
        anchors.leftMargin: 20
        anchors.right: parent.right
        anchors.rightMargin: 24
        y: 24
        wrapMode: Text.WordWrap
        groupName: "style_dark_18_bold"
        text: root.title
    }

    XText {
        id: tipsLabel
        anchors.left: titleLabel.left
        anchors.right: titleLabel.right
        anchors.top: titleLabel.bottom
        anchors.topMargin: 8
        wrapMode: Text.WordWrap
        groupName: "style_dark_14_regular"
    }

    Row {
        id: buttons
        anchors.right: parent.right
        anchors.rightMargin: 24
        anchors.top: tipsLabel.bottom
        anchors.topMargin: 32
        spacing: 16
        readonly property real buttonWidth: Math.max(120, Math.max(leftBtn.textItem.implicitWidth,
                                                                    rightBtn.textItem.implicitWidth) + 32)
        XButton {
            id: leftBtn
            visible: buttonText !== ""
            width: buttons.buttonWidth
            height: 32
            onClicked: {
                main_window.closeDialog(root)
                root.leftButtonClick()
            }
        }
        XButton {
            id: rightBtn
            visible: buttonText !== ""
            width: buttons.buttonWidth
            height: 32
            onClicked: {
                main_window.closeDialog(root)
                root.rightButtonClick()
            }
        }
    }
}
