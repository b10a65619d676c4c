import QtQuick 2.14
import "../widget"

// The about box: logo, product name, version, the project's web address as a link and the
// rights notice. Its width follows the longest of its lines.
DialogFrame {
    id: root

    property string version
    property string webAddress

    signal closeButtonClick()
    signal linkClicked()

    title: main_window.mainTitle
    bodyWidth: 192 + contentLine + 32
    readonly property real contentLine: Math.max(rights.implicitWidth, 80 + 24 + nameLabel.implicitWidth)

    onCloseRequested: {
        main_window.closeDialog(root)
        root.closeButtonClick()
    }

    XRoundImage {
        id: logo
        x: 96
        y: 24
        width: 80
        height: 80
        radius: 12
        imageGroupName: "app_logo_icon"
    }

    XText {
        id: nameLabel
        anchors.left: logo.right
        anchors.leftMargin: 24
        anchors.top: logo.top
        anchors.topMargin: 14
        groupName: "style_dark_20_bold"
        text: qsTr("Tavimo")
    }

    XText {
        anchors.left: nameLabel.left
        anchors.top: nameLabel.bottom
        anchors.topMargin: 6
        groupName: "style_light_14_semibold"
        text: "V" + root.version
    }

    XText {
        id: link
        x: logo.x
        anchors.top: logo.bottom
        anchors.topMargin: 24
        width: root.contentLine
        wrapMode: Text.WrapAnywhere
        groupName: "style_clickable_14"
        underline: true
        enableMouse: true
        text: root.webAddress
        onClicked: root.linkClicked()
    }

    XText {
        id: rights
        x: logo.x
        anchors.top: link.bottom
        anchors.topMargin: 8
        groupName: "style_light_14_regular"
        text: qsTr("© 2026 Orvale. All rights reserved.")
    }
}
