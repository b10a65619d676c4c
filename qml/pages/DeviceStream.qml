import QtQuick 2.14
import Devices 1.0
import StreamState 1.0
import "../widget"

// One stream of a phone in its row: which source it shows (when the row must tell), its
// Tavimo code with Copy, what the stream is doing, its note, "Add to OBS" / "In OBS" and,
// for a stream the row's own Start / Stop does not stop, a Stop of its own. `stream` is one
// StreamView of the DeviceList row's `streams`.
Column {
    id: block

    property var stream
    // The source's name, shown above the code ("" to leave it out).
    property string sourceName
    // The stream's note, worded ("" for none).
    property string noteText
    property bool ownStop: false
    // The broadcaster's input for this stream plays `obsCode`; an addition is under way.
    property string obsCode
    property bool addingToObs: false
    // The phone's name: what each button's description names for a screen reader.
    property string phoneName

    readonly property bool inObs: obsCode !== "" && obsCode === stream.code
    readonly property string stateText: {
        switch (stream.state) {
        case StreamState.STARTING:
            return qsTr("Starting the stream…")
        case StreamState.WAITING:
            return qsTr("Waiting for the broadcaster")
        case StreamState.STREAMING:
            return qsTr("Streaming")
        case StreamState.DISCONNECTED:
            return qsTr("Phone disconnected — the stream resumes when it is back")
        }
        return ""
    }
    // What a screen reader says of the stream, in the row's text.
    readonly property var spoken: [sourceName, stream.code, stateText, noteText].filter(function (t) { return t !== "" })
    readonly property string buttonDescription: sourceName !== "" ? phoneName + ", " + sourceName : phoneName

    signal copyClicked()
    signal addToObsClicked()
    signal stopClicked()

    spacing: 4

    Row {
        visible: block.sourceName !== "" || block.ownStop
        spacing: 8
        XText {
            width: Math.min(implicitWidth, block.width - (stopButton.visible ? stopButton.width + 8 : 0))
            anchors.verticalCenter: parent.verticalCenter
            groupName: "style_dark_14_semibold"
            text: block.sourceName
            elide: Text.ElideRight
        }
        XButton {
            id: stopButton
            visible: block.ownStop
            width: 56
            height: 22
            isSmall: true
            isRedBtn: true
            buttonText: qsTr("Stop")
            doubleClickIsOne: true
            Accessible.description: block.buttonDescription
            onClicked: block.stopClicked()
        }
    }

    Row {
        spacing: 8
        XText {
            width: Math.min(implicitWidth, block.width - copyButton.width - 8)
            anchors.verticalCenter: parent.verticalCenter
            groupName: "style_color_14_semibold"
            text: block.stream.code
            elide: Text.ElideRight
        }
        XButton {
            id: copyButton
            width: 56
            height: 22
            isSmall: true
            buttonText: qsTr("Copy")
            Accessible.description: block.buttonDescription
            onClicked: block.copyClicked()
        }
    }

    XText {
        width: parent.width
        visible: block.stateText !== ""
        groupName: block.stream.state === StreamState.STREAMING ? "style_color_12_semibold"
                   : block.stream.state === StreamState.DISCONNECTED ? "style_red_12_semibold" : "style_light_12_regular"
        text: block.stateText
        wrapMode: Text.WordWrap
    }

    XText {
        width: parent.width
        visible: block.noteText !== ""
        groupName: "style_light_12_regular"
        text: block.noteText
        wrapMode: Text.WordWrap
    }

    Row {
        visible: block.stream.state === StreamState.WAITING || block.stream.state === StreamState.STREAMING
        spacing: 8
        XButton {
            id: addButton
            width: 96
            height: 22
            isSmall: true
            loading: block.addingToObs
            buttonText: qsTr("Add to OBS")
            Accessible.description: block.buttonDescription
            onClicked: block.addToObsClicked()
        }
        XText {
            width: Math.min(implicitWidth, block.width - addButton.width - 8)
            anchors.verticalCenter: parent.verticalCenter
            visible: block.inObs
            groupName: "style_color_14_semibold"
            text: qsTr("In OBS")
            elide: Text.ElideRight
        }
    }
}
