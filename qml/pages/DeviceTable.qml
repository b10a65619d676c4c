import QtQuick 2.14
import QtQuick.Controls 2.14
import "../widget"

// The connected layout: heading, the table of phones (680 × 300, header 40, rows 100 in a
// clipped scrolling list) and the link to the broadcaster guide. Rows report by index.
Item {
    id: table

    property alias model: list.model
    // What a row's code column says while its phone does not stream.
    property string placeholder

    // Start or Stop.
    signal actionClicked(int index)
    signal copyClicked(int index)
    signal connectionClicked(int index, bool curUSB)
    signal installAudioClicked(int index)
    signal startAudioClicked(int index)
    signal stopAudioClicked(int index)
    signal addToObsClicked(int index)
    signal guideClicked()
    signal chooseServerFileClicked()
    signal noticeClicked(string text)

    readonly property var columnWidths: [140, 60, 210, 270]

    AudioStatus { id: audioStatus }

    width: 680
    height: heading.height + 16 + frame.height + 12 + link.height

    XText {
        id: heading
        groupName: "style_dark_18_bold"
        text: qsTr("Device List")
    }

    Rectangle {
        id: frame
        y: heading.height + 16
        width: 680
        height: 300
        radius: 8
        border.width: 1
        border.color: "#E4E4EC"
        clip: true

        Rectangle {
            id: header
            width: parent.width
            height: 40
            radius: 8
            color: "#F4F6FA"
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 8; color: parent.color }

            Repeater {
                model: [qsTr("Devices"), qsTr("Type"), qsTr("Tavimo code"), qsTr("Options")]
                delegate: XText {
                    x: (index === 0 ? 16 : 0) + table.columnWidths.slice(0, index).reduce(function (a, b) { return a + b }, 0)
                    anchors.verticalCenter: parent.verticalCenter
                    groupName: "style_dark_14_bold"
                    text: modelData
                }
            }
        }

        ListView {
            id: list
            y: header.height
            width: parent.width
            height: parent.height - header.height
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            Accessible.role: Accessible.List
            Accessible.name: qsTr("Device List")

            delegate: DeviceRow {
                width: list.width
                columnWidths: table.columnWidths
                deviceName: model.deviceName
                phone: model.realSerial
                connectType: model.connectType
                deviceState: model.deviceState
                placeholder: table.placeholder
                notice: model.notice
                offerChooseFile: model.offerChooseFile
                offerSoundApp: model.offerSoundApp
                onChooseFileClicked: table.chooseServerFileClicked()
                onNoticeClicked: table.noticeClicked(model.notice)
                audioNote: audioStatus.serial === model.deviceSerial ? audioStatus.text : ""
                hasWifiDevice: model.hasWifiDevice
                obsCode: obsLink.inputs[model.realSerial] || ""
                addingToObs: obsLink.adding.indexOf(model.realSerial) >= 0
                onAddToObsClicked: table.addToObsClicked(index)
                onActionClicked: table.actionClicked(index)
                onCopyClicked: table.copyClicked(index)
                onConnectionClicked: table.connectionClicked(index, model.connectType === "USB")
                onInstallAudioClicked: table.installAudioClicked(index)
                onStartAudioClicked: table.startAudioClicked(index)
                onStopAudioClicked: table.stopAudioClicked(index)
            }
        }
    }

    XText {
        id: link
        anchors.right: parent.right
        y: frame.y + frame.height + 12
        groupName: "style_clickable_14"
        underline: true
        enableMouse: true
        text: qsTr("Steps of mirror to OBS")
        onClicked: table.guideClicked()
    }
}
