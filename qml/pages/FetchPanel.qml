import QtQuick 2.14
import FetchOutcome 1.0
import ProgressItem 1.0
import "../widget"
import "../manager"

// "Download" for one file Tavimo needs (a FileFetch: downloads.server, downloads.soundApp),
// then its progress bar with bytes and percent and Cancel, then what became of it. Every
// panel of the same fetch shows the same download.
Column {
    id: panel

    // The FileFetch shown.
    property var fetch
    // The file, as a sentence starts with it ("The capture server").
    property string what
    // Read after each button's name by a screen reader (whose row it is in).
    property string description

    readonly property bool running: fetch ? fetch.running : false
    readonly property int outcome: fetch ? fetch.outcome : FetchOutcome.NONE
    readonly property string outcomeText: fetch && !running ? messages.outcomeText(outcome, fetch.detail, what) : ""

    spacing: 4

    FetchMessages { id: messages }

    Row {
        spacing: 8

        XButton {
            id: downloadButton
            visible: !panel.running
            width: 96
            height: 24
            isSmall: true
            buttonText: qsTr("Download")
            Accessible.description: panel.description
            onClicked: {
                panel.fetch.start()
                if (panel.running)
                    cancelButton.forceActiveFocus()
            }
        }

        ProgressItem {
            id: bar
            visible: panel.running
            anchors.verticalCenter: parent.verticalCenter
            width: 110
            height: 8
            value: panel.fetch && panel.fetch.percent >= 0 ? panel.fetch.percent : 0
            name: qsTr("Download progress")
            description: panel.description
            Accessible.role: Accessible.ProgressBar

            XRectangle {
                width: parent.width
                height: parent.height
                groupName: "progress_track"
            }
            XRectangle {
                width: parent.width * (bar.value - bar.minimumValue) / (bar.maximumValue - bar.minimumValue)
                height: parent.height
                groupName: "progress_fill"
            }
        }

        XButton {
            id: cancelButton
            visible: panel.running
            width: 64
            height: 24
            isSmall: true
            isRedBtn: true
            buttonText: qsTr("Cancel")
            Accessible.description: panel.description
            onClicked: {
                panel.fetch.cancel()
                downloadButton.forceActiveFocus()
            }
        }
    }

    XText {
        width: panel.width
        visible: panel.running
        groupName: "style_light_12_regular"
        text: panel.running ? messages.progressText(panel.fetch.received, panel.fetch.total, panel.fetch.percent) : ""
    }

    XText {
        width: panel.width
        visible: panel.outcomeText !== ""
        groupName: panel.outcome === FetchOutcome.DONE ? "style_color_12_semibold" : "style_red_12_semibold"
        text: panel.outcomeText
        wrapMode: Text.WordWrap
    }
}
