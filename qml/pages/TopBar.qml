import QtQuick 2.14
import "../widget"

// The main window's top bar: logo, title and menu button everywhere; minimise and close
// only where the window has no system frame to offer them. Pressing the bar starts a move.
XRoundedRectangle {
    id: root

    property string title
    property bool showWindowButtons: false
    // Right edge of the menu button, in the bar's coordinates: the menu opens under it.
    readonly property real menuButtonRight: buttons.x + menuButton.x + menuButton.width

    signal menuButtonClick()

    // The menu gives the keys back to the button that opened it.
    function focusMenuButton() {
        menuButton.forceActiveFocus()
    }
    signal miniButtonClick()
    signal closeButtonClick()
    signal dragStarted()

    height: 40
    radiusCorners: Qt.AlignLeft | Qt.AlignRight | Qt.AlignTop
    groupName: "main_topbar_bg"

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        onPressed: root.dragStarted()
    }

    XImage {
        id: logo
        width: 28
        height: 28
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        groupName: "app_logo_icon"
    }

    XText {
        anchors.left: logo.right
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        groupName: "style_dark_16_bold"
        text: root.title
    }

    Row {
        id: buttons
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        layoutDirection: Qt.RightToLeft

        XImageButton {
            visible: root.showWindowButtons
            groupName: "main_topbar_imagebutton_close"
            Accessible.name: qsTr("Close")
            onClicked: root.closeButtonClick()
        }
        XImageButton {
            visible: root.showWindowButtons
            groupName: "main_topbar_imagebutton_mini"
            Accessible.name: qsTr("Minimise")
            onClicked: root.miniButtonClick()
        }
        XImageButton {
            id: menuButton
            groupName: "main_topbar_imagebutton_menu"
            Accessible.name: qsTr("Menu")
            onClicked: root.menuButtonClick()
        }
    }
}
