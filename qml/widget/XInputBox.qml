import QtQuick 2.14
import QtQuick.Controls 2.14

// A one-line text input with a rounded frame that shows hover and focus, and optional
// icons (theme groups) in front of and behind the text. A focus scope: while its field has
// the keyboard focus the box has it too, so a screen reader hears the box's name.
FocusScope {
    id: root

    property alias text: field.text
    property alias placeholderText: field.placeholderText
    property alias validator: field.validator
    property alias maximumLength: field.maximumLength
    property alias readOnly: field.readOnly
    property alias textField: field
    property alias inputFocus: field.activeFocus
    property string frontIcon
    property string backIcon
    property real frontPadding: 4
    property real backPadding: 4
    readonly property color borderColor: field.activeFocus ? "#02C160"
                                         : field.hovered ? "#8002C160" : "#402678FF"

    signal accepted()
    signal editingFinished()

    width: 128
    height: 32

    Accessible.role: Accessible.EditableText
    Accessible.name: placeholderText
    Accessible.description: text

    // Drops the keyboard focus, so no cursor blinks and the frame returns to normal.
    function dropFocus() {
        field.focus = false;
        root.focus = false;
    }

    XImage {
        id: front
        anchors.left: parent.left
        anchors.leftMargin: root.frontPadding
        anchors.verticalCenter: parent.verticalCenter
        visible: root.frontIcon !== ""
        groupName: root.frontIcon
        Accessible.ignored: true
    }

    XImage {
        id: back
        objectName: "back"
        anchors.right: parent.right
        anchors.rightMargin: root.backPadding
        anchors.verticalCenter: parent.verticalCenter
        visible: root.backIcon !== ""
        groupName: root.backIcon
        Accessible.ignored: true
    }

    XFocusRing {
        shown: field.activeFocus
    }

    TextField {
        id: field
        anchors.fill: parent
        leftPadding: (front.visible ? front.width + root.frontPadding : 0) + 8
        rightPadding: (back.visible ? back.width + root.backPadding : 0) + 8
        topPadding: 0
        bottomPadding: 0
        verticalAlignment: TextInput.AlignVCenter
        selectByMouse: true
        color: "#333456"
        selectedTextColor: "#FFFFFF"
        selectionColor: "#02C160"
        placeholderTextColor: "#aaaaaa"
        font.family: XFonts.fontSemibold.name
        font.weight: XFonts.weightFor(3)
        font.pixelSize: 14
        Accessible.ignored: true
        background: Rectangle {
            radius: 8
            color: "transparent"
            border.width: 1
            border.color: root.borderColor
        }
        onAccepted: root.accepted()
        onEditingFinished: root.editingFinished()
        // Take the focus once so the field is set up, then drop it so no cursor shows.
        Component.onCompleted: {
            forceActiveFocus();
            root.dropFocus();
        }
    }
}
