import QtQuick 2.14
import QtQuick.Controls 2.14
import QtQuick.Window 2.14
import Devices 1.0
import "../widget"

// The connected layout: heading, the table of phones (680 × 300, header 40, rows of 100 or
// more in a clipped scrolling list) and the link to the broadcaster guide. Rows come from a
// DeviceList model and report by serial.
Item {
    id: table

    property alias model: list.model
    // What a row's code column says while its phone does not stream.
    property string placeholder
    // Words a row's Problem and its detail; `wording` changes when the words do.
    property var wordProblem: function (kind, detail) { return "" }
    property int wording: 0
    // The serial whose Source choice's list is open ("" for none).
    property string choosingSerial

    signal startClicked(string serial)
    signal stopClicked(string serial)
    signal stopStreamClicked(string serial, string key)
    // A row's Source choice wants its list: see DeviceRow.sourceChoiceOpened.
    signal sourceChoiceOpened(string serial, var field, var labels, var sources, int index, string note)
    signal copyClicked(string code)
    signal connectionClicked(string serial, bool toWifi)
    signal installAudioClicked(string serial)
    signal startAudioClicked(string serial)
    signal stopAudioClicked(string serial)
    // `phone`: the phone's own serial, which with the source keeps its input in OBS.
    signal addToObsClicked(string phone, string code, string name, var source)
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

            // Scrolls just far enough that `item`, a control in one of the rows, shows whole, and
            // its row with it where the row fits the view (so the phone's name shows too).
            function reveal(item) {
                var row = item
                while (row && row.parent !== list.contentItem)
                    row = row.parent
                if (!row)
                    return
                var shown = row.height <= list.height ? row : item
                var margin = shown === row ? 0 : 8
                var top = shown.mapToItem(list.contentItem, 0, 0).y - margin
                var bottom = top + shown.height + 2 * margin
                var y = list.contentY
                if (top < y)
                    y = top
                else if (bottom > y + list.height)
                    y = bottom - list.height
                list.contentY = Math.max(list.originY, Math.min(y, list.originY + list.contentHeight - list.height))
            }

            // A keyboard user's focus can move to a control the list has scrolled away.
            Connections {
                target: table.Window.window
                function onActiveFocusItemChanged() {
                    if (table.Window.activeFocusItem)
                        list.reveal(table.Window.activeFocusItem)
                }
            }

            delegate: DeviceRow {
                id: row
                width: list.width
                columnWidths: table.columnWidths
                placeholder: table.placeholder
                notice: table.wording >= 0 && row.problem !== Problem.NO_PROBLEM
                        ? table.wordProblem(row.problem, row.problemDetail) : ""
                wordNote: function (kind) { return table.wording >= 0 ? table.wordProblem(kind, "") : "" }
                audioNote: audioStatus.serial === row.serial ? audioStatus.text : ""
                // The broadcaster's inputs are kept under each stream's key.
                obsInputs: obsLink.inputs
                obsAdding: obsLink.adding
                choosing: table.choosingSerial === row.serial
                onChooseFileClicked: table.chooseServerFileClicked()
                onNoticeClicked: table.noticeClicked(row.notice)
                onSourceChoiceOpened: table.sourceChoiceOpened(row.serial, field, labels, row.sources, index, note)
                onStartClicked: table.startClicked(row.serial)
                onStopClicked: table.stopClicked(row.serial)
                onStopStreamClicked: table.stopStreamClicked(row.serial, key)
                onCopyClicked: table.copyClicked(code)
                onAddToObsClicked: table.addToObsClicked(row.phone, code, row.name, source)
                onConnectionClicked: table.connectionClicked(row.serial, row.connection === Device.USB)
                onInstallAudioClicked: table.installAudioClicked(row.serial)
                onStartAudioClicked: table.startAudioClicked(row.serial)
                onStopAudioClicked: table.stopAudioClicked(row.serial)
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
