import QtQuick 2.14
import QtGraphicalEffects 1.14

// A picture clipped to a circle (or, with a smaller radius, to rounded corners). The picture
// comes from image, or from the theme when imageGroupName is set.
Item {
    id: root

    property url image
    property string imageGroupName
    property real radius: width / 2
    property bool enableMouse: false
    readonly property alias status: picture.status

    signal clicked()
    signal imageError()
    signal imageReady()

    // The theme writes the picture's source when there is a group (a write that ends any
    // binding), so the own picture is handed over here rather than bound.
    function showOwnImage() {
        if (imageGroupName === "")
            picture.source = image;
    }
    onImageChanged: showOwnImage()
    onImageGroupNameChanged: showOwnImage()
    Component.onCompleted: showOwnImage()

    Accessible.role: enableMouse ? Accessible.Button : Accessible.Graphic
    Accessible.ignored: !enableMouse && Accessible.name === ""
    Accessible.onPressAction: if (enableMouse && enabled) root.clicked()

    XImage {
        id: picture
        objectName: "picture"
        anchors.fill: parent
        visible: false
        groupName: root.imageGroupName
        onStatusChanged: {
            if (status === Image.Ready)
                root.imageReady();
            else if (status === Image.Error)
                root.imageError();
        }
    }

    Rectangle {
        id: mask
        anchors.fill: parent
        radius: root.radius
        visible: false
    }

    OpacityMask {
        anchors.fill: parent
        source: picture
        maskSource: mask
    }

    XMouseArea {
        enabled: root.enableMouse
        onClicked: root.clicked()
    }
}
