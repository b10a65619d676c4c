import QtQuick 2.14
import QtQuick.Controls 2.14
import "../widget"

// "Choose file…" for a missing capture server: the user gives the path of the scrcpy-server
// file (typed or pasted), and it is copied into the user's data folder, where Tavimo looks
// for it without root. `done` reports the outcome: "" when copied, else the reason.
Popup {
    id: picker

    signal done(string error)

    modal: true
    focus: true
    width: 520
    padding: 24
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    background: XRectangle { groupName: "main_content_bg"; border.width: 1; border.color: "#E4E4EC" }

    onOpened: pathInput.textField.forceActiveFocus()

    function copy() {
        var error = serverFile.adopt(pathInput.text.trim())
        if (error === "")
            close()
        picker.done(error)
    }

    contentItem: Column {
        id: content
        spacing: 12

        XText {
            width: parent.width
            groupName: "style_dark_18_bold"
            text: qsTr("Choose the capture server file")
        }
        XText {
            width: parent.width
            wrapMode: Text.WordWrap
            groupName: "style_light_14_regular"
            text: qsTr("Give the path of the scrcpy 3.0.2 server file. Tavimo copies it to %1.").arg(serverFile.folders()[1])
        }
        XInputBox {
            id: pathInput
            width: parent.width
            placeholderText: qsTr("Path of the scrcpy-server file")
            onAccepted: picker.copy()
        }
        Row {
            anchors.right: parent.right
            spacing: 12
            XButton {
                width: 120
                height: 32
                minorButton: true
                buttonText: qsTr("Cancel")
                onClicked: picker.close()
            }
            XButton {
                width: 120
                height: 32
                buttonText: qsTr("Copy")
                enabled: pathInput.text.trim() !== ""
                onClicked: picker.copy()
            }
        }
    }
}
