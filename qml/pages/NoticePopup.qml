import QtQuick 2.14
import QtQuick.Controls 2.14
import "../widget"

// A row's notice in full: the text can be selected, and "Copy" puts it on the clipboard (a
// folder path in it can then be pasted into a file manager or a terminal).
Popup {
    id: popup

    property string text

    function show(text) {
        popup.text = text
        open()
    }

    modal: true
    focus: true
    width: 520
    padding: 24
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    background: XRectangle { groupName: "main_content_bg"; border.width: 1; border.color: "#E4E4EC" }

    contentItem: Column {
        id: content
        spacing: 16

        TextEdit {
            id: body
            width: parent.width
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            text: popup.text
            font.pixelSize: 14
            color: "#E02020"
            Accessible.role: Accessible.StaticText
            Accessible.name: popup.text
        }

        Row {
            anchors.right: parent.right
            spacing: 12
            XButton {
                width: 120
                height: 32
                minorButton: true
                buttonText: qsTr("Copy")
                onClicked: utils.copy2ClipBoard(popup.text)
            }
            XButton {
                width: 120
                height: 32
                buttonText: qsTr("Close")
                onClicked: popup.close()
            }
        }
    }
}
