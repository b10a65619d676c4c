import QtQuick 2.14

// The push button: a themed face ("green_button_bg", "grey_button_bg" for a minor button,
// "red_button_bg") with a caption, or a turning loading icon while loading. While loading or
// disabled it takes no clicks.
XRectangle {
    id: root

    property string buttonText
    property bool isSmall: false
    property bool isRedBtn: false
    property bool minorButton: false
    property bool loading: false
    property alias textItem: caption

    width: 160
    height: 30
    radius: 8
    groupName: isRedBtn ? "red_button_bg" : minorButton ? "grey_button_bg" : "green_button_bg"
    enableMouse: !loading

    Accessible.name: buttonText
    Accessible.ignored: false

    XText {
        id: caption
        anchors.centerIn: parent
        width: Math.min(implicitWidth, root.width - 8)
        elide: Text.ElideRight
        visible: !root.loading
        text: root.buttonText
        groupName: root.isSmall ? "style_white_12_semibold" : root.minorButton ? "style_light_14_semibold"
                                                                                : "style_white_14_semibold"
        Accessible.ignored: true
    }

    XImage {
        id: loadingIcon
        objectName: "loadingIcon"
        anchors.centerIn: parent
        width: 16
        height: 16
        visible: root.loading
        groupName: "button_loading_icon"
        Accessible.ignored: true

        RotationAnimation on rotation {
            running: root.loading
            from: 0
            to: 360
            duration: 1000
            loops: Animation.Infinite
        }
    }
}
