import QtQuick 2.14
import QtQuick.Controls 2.14
import "../widget"

// The two-step guide on using a Tavimo code in a broadcaster's media source: a modal
// window over the page with a first line pointing to "Add to OBS", then a picture and a
// text per step, arrows between the steps (hidden at the ends) and a dot per step.
Popup {
    id: obsGuide

    property int step: 0
    readonly property var steps: [
        { title: qsTr("Step 1"), picture: "qrc:/images/dialog/pic_media_resource.png",
          text: qsTr("Open OBS, and add <b>Media Source</b> to <b>Sources</b>.(If it already exists, there is no need to add it again.)") },
        { title: qsTr("Step 2"), picture: "qrc:/images/dialog/pic_paste_tavimocode.png",
          text: qsTr("Uncheck <b>Local File</b> on properties pop-up window of <b>Media Source</b>(Double click <b>Media Source</b> to pop up). Copy <b>Tavimo code</b> in device list of Tavimo to <b>Input</b> of the properties pop-up window, then click <b>OK</b>.") }
    ]

    onAboutToShow: step = 0

    modal: true
    focus: true
    width: 600
    height: 404
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    background: XRectangle { groupName: "main_content_bg"; border.width: 1; border.color: "#E4E4EC" }

    contentItem: Item {
        XText {
            id: title
            x: 24
            y: 16
            groupName: "style_dark_18_bold"
            text: obsGuide.steps[obsGuide.step].title
        }

        XImageButton {
            anchors.right: parent.right
            anchors.rightMargin: 16
            y: 12
            groupName: "main_dialog_close_button"
            width: 28
            height: 28
            Accessible.name: qsTr("Close")
            onClicked: obsGuide.close()
        }

        XText {
            id: shortcut
            objectName: "obsGuideShortcut"
            x: 24
            y: 48
            width: parent.width - 48
            wrapMode: Text.WordWrap
            textFormat: Text.StyledText
            groupName: "style_color_14_semibold"
            text: qsTr("Quicker: press <b>Add to OBS</b> on a streaming phone's row, and Tavimo adds it to OBS for you (OBS's WebSocket server must be on, see Settings). The steps below do it by hand.")
        }

        Image {
            id: picture
            anchors.horizontalCenter: parent.horizontalCenter
            y: shortcut.y + shortcut.height + 4
            // Smaller by the first line, so the guide keeps its height.
            width: 400
            height: 225 - shortcut.height - 4
            fillMode: Image.PreserveAspectFit
            smooth: true
            mipmap: true
            source: obsGuide.steps[obsGuide.step].picture
            Accessible.role: Accessible.Graphic
            Accessible.name: title.text
        }

        XText {
            anchors.horizontalCenter: parent.horizontalCenter
            y: picture.y + picture.height + 12
            width: 520
            wrapMode: Text.WordWrap
            textFormat: Text.StyledText
            groupName: "style_dark_14_regular"
            text: obsGuide.steps[obsGuide.step].text
        }

        XButton {
            x: 16
            anchors.verticalCenter: picture.verticalCenter
            width: 36
            height: 36
            radius: 18
            minorButton: true
            buttonText: "‹"
            visible: obsGuide.step > 0
            Accessible.name: qsTr("Previous step")
            onClicked: obsGuide.step -= 1
        }

        XButton {
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: picture.verticalCenter
            width: 36
            height: 36
            radius: 18
            minorButton: true
            buttonText: "›"
            visible: obsGuide.step < obsGuide.steps.length - 1
            Accessible.name: qsTr("Next step")
            onClicked: obsGuide.step += 1
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 14
            spacing: 8
            Repeater {
                model: obsGuide.steps.length
                delegate: Rectangle {
                    width: 8
                    height: 8
                    radius: 4
                    color: index === obsGuide.step ? "#37d473" : "#D8D8E0"
                }
            }
        }
    }
}
