import QtQuick 2.14
import DeviceState 1.0
import Devices 1.0
import StreamState 1.0
import VideoSource 1.0
import "../widget"

// One phone in the device list: name, connection type, its streams (each: its source when
// the row must tell, the Tavimo code with Copy and what the stream is doing), or what the user
// must do, the Source choice, the Start / Stop of the chosen source, the connection button and
// the audio buttons. The required properties are the DeviceList model's roles. A screen reader
// reads the row as its phone's name, type, streams (or what to do), then its controls.
Rectangle {
    id: row

    required property string serial
    // The phone's own serial.
    required property string phone
    required property string name
    required property int connection
    required property int deviceState
    required property int streamState
    required property string code
    required property int note
    // The chosen source (a VideoSource), what the choice offers and why no camera is offered.
    required property var source
    required property var sources
    required property int cameraOffer
    // Every stream of the phone that is not idle (StreamViews), the screen's first.
    required property var streams
    required property int problem
    required property string problemDetail
    required property bool offerServerFile
    required property bool offerSoundApp
    required property bool wifiTwin
    // What the code column says while the phone does not stream.
    property string placeholder
    // The problem, worded ("" for none).
    property string notice
    // Words a stream's note that is not the row's own (a Problem kind).
    property var wordNote: function (kind) { return "" }
    // Whether this phone's sound is starting or playing; "" otherwise.
    property string audioNote
    // The broadcaster's inputs (stream key → the code it plays) and the keys being added.
    property var obsInputs: ({})
    property var obsAdding: []
    property var columnWidths: [140, 60, 210, 270]
    // Whether the Source choice's list is open (the list itself belongs to the page).
    property bool choosing: false

    readonly property bool streamOn: streamState !== StreamState.IDLE
    // The row names each stream's source once there is more than the screen's to tell apart.
    readonly property bool namesSources: streams.length > 1 || source.kind !== VideoSource.SCREEN
                                         || streams.some(function (s) { return s.source.kind !== VideoSource.SCREEN })

    // The choice's list is asked for with the field it opens under, its labels and the index
    // of the chosen source (-1 when not offered), and the note on what it lacks.
    signal sourceChoiceOpened(var field, var labels, int index, string note)
    signal startClicked()
    signal stopClicked()
    signal stopStreamClicked(string key)
    signal copyClicked(string code)
    signal connectionClicked()
    signal addToObsClicked(string code, var source)
    signal installAudioClicked()
    signal startAudioClicked()
    signal stopAudioClicked()
    signal chooseFileClicked()
    signal noticeClicked()

    readonly property bool authorized: deviceState === DeviceState.DEVICE
    readonly property string typeText: connection === Device.WIFI ? qsTr("WiFi") : qsTr("USB")
    // What the code column says while the phone streams nothing.
    readonly property string idleText: authorized ? placeholder : stateAdvice.text
    // Why the choice offers no camera ("" when it does, or may yet).
    readonly property string cameraOfferText: {
        switch (cameraOffer) {
        case CameraOffer.UNKNOWN:
            return authorized ? qsTr("Looking for the phone's cameras…") : ""
        case CameraOffer.NO_CAMERA:
            return qsTr("This phone has no camera")
        case CameraOffer.ACCESS_DENIED:
            return qsTr("The phone refused access to its cameras")
        case CameraOffer.NEEDS_ANDROID_12:
            return qsTr("Cameras need Android 12")
        case CameraOffer.NOT_LISTED:
            return qsTr("The phone did not list its cameras")
        }
        return ""
    }

    function sourceName(source) {
        switch (source.kind) {
        case VideoSource.BACK_CAMERA:
            return qsTr("Back camera")
        case VideoSource.FRONT_CAMERA:
            return qsTr("Front camera")
        case VideoSource.CAMERA_ID:
            return qsTr("Camera %1").arg(source.cameraId)
        }
        return qsTr("Screen")
    }

    function sameSource(a, b) {
        return a.kind === b.kind && (a.kind !== VideoSource.CAMERA_ID || a.cameraId === b.cameraId)
    }

    function noteText(kind) {
        switch (kind) {
        case Problem.NO_PROBLEM:
            return ""
        case Problem.SOUND_NEEDS_ANDROID_11:
            return qsTr("This phone cannot send its sound (Android 11 or later needed)")
        case Problem.SOUND_NEEDS_UNLOCK:
            return qsTr("Unlock the phone, then Stop and Start to add its sound")
        case Problem.SOUND_UNAVAILABLE:
            return qsTr("The phone did not send its sound; the log has the capture server's reason")
        }
        return wordNote(kind)
    }

    function openSourceChoice() {
        var index = -1
        for (var i = 0; i < sources.length; ++i) {
            if (sameSource(sources[i], source))
                index = i
        }
        sourceChoiceOpened(sourceField, sources.map(sourceName), index, cameraOfferText)
    }

    // Grows to show a state's advice whole, the streams' lines or the "Choose file…" offer; a
    // long notice takes two lines and opens in full when pressed.
    height: Math.max(100, textColumn.height + 16, optionsColumn.height + 12)
    color: "transparent"

    DeviceStateAdvice {
        id: stateAdvice
        state: row.deviceState
    }

    Accessible.role: Accessible.ListItem
    Accessible.name: {
        var spoken = [name, typeText]
        for (var i = 0; i < streamBlocks.count; ++i) {
            var block = streamBlocks.itemAt(i)
            if (block)
                spoken = spoken.concat(block.spoken)
        }
        if (streams.length === 0)
            spoken.push(idleText)
        return spoken.concat([audioNote, notice]).filter(function (t) { return t !== "" }).join(", ")
    }

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: "#EDEDF3"
    }

    XText {
        x: 16
        width: row.columnWidths[0] - 24
        anchors.verticalCenter: parent.verticalCenter
        groupName: "style_dark_14_semibold"
        text: row.name
        elide: Text.ElideRight
    }

    XText {
        x: row.columnWidths[0]
        width: row.columnWidths[1] - 8
        anchors.verticalCenter: parent.verticalCenter
        groupName: "style_light_14_regular"
        text: row.typeText
    }

    Column {
        id: textColumn
        x: row.columnWidths[0] + row.columnWidths[1]
        width: row.columnWidths[2] - 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        XText {
            width: parent.width
            visible: row.streams.length === 0
            groupName: row.authorized ? "style_light_14_regular" : "style_red_14_semibold"
            text: row.idleText
            wrapMode: Text.WordWrap
        }

        Repeater {
            id: streamBlocks
            model: row.streams
            delegate: DeviceStream {
                width: textColumn.width
                // Room between one stream and the next.
                topPadding: index > 0 ? 8 : 0
                stream: modelData
                phoneName: row.name
                sourceName: row.namesSources ? row.sourceName(modelData.source) : ""
                noteText: row.noteText(modelData.note)
                // The row's Start / Stop stops the chosen source's stream.
                ownStop: !row.sameSource(modelData.source, row.source)
                obsCode: row.obsInputs[modelData.key] || ""
                addingToObs: row.obsAdding.indexOf(modelData.key) >= 0
                onCopyClicked: row.copyClicked(modelData.code)
                onAddToObsClicked: row.addToObsClicked(modelData.code, modelData.source)
                onStopClicked: row.stopStreamClicked(modelData.key)
            }
        }

        XText {
            width: parent.width
            visible: row.audioNote !== ""
            groupName: "style_color_12_semibold"
            text: row.audioNote
            wrapMode: Text.WordWrap
        }

        XText {
            width: parent.width
            visible: row.notice !== ""
            groupName: "style_red_12_semibold"
            text: row.notice
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
            enableMouse: truncated
            onClicked: row.noticeClicked()
        }

        XButton {
            visible: row.offerServerFile
            width: 120
            height: 24
            isSmall: true
            buttonText: qsTr("Choose file…")
            Accessible.description: row.name
            onClicked: row.chooseFileClicked()
        }

        FetchPanel {
            visible: row.offerServerFile
            width: parent.width
            fetch: downloads.server
            what: qsTr("The capture server")
            description: row.name
        }

        FetchPanel {
            visible: row.offerSoundApp
            width: parent.width
            fetch: downloads.soundApp
            what: qsTr("The sound app")
            description: row.name
        }
    }

    Column {
        id: optionsColumn
        x: row.columnWidths[0] + row.columnWidths[1] + row.columnWidths[2]
        anchors.verticalCenter: parent.verticalCenter
        // Fits a row of 100 with its margins.
        spacing: 4

        Row {
            spacing: 8
            XText {
                id: sourceLabel
                anchors.verticalCenter: parent.verticalCenter
                groupName: "style_light_14_regular"
                text: qsTr("Source")
                Accessible.ignored: true
            }
            XDropDown {
                id: sourceField
                width: 248 - sourceLabel.width - 8
                height: 28
                text: row.sourceName(row.source)
                accessibleName: qsTr("Source")
                active: row.choosing
                enabled: row.authorized
                onOpened: row.openSourceChoice()
            }
        }

        Row {
            spacing: 8
            XButton {
                width: 120
                height: 28
                buttonText: row.streamOn ? qsTr("Stop") : qsTr("Start")
                isRedBtn: row.streamOn
                // Stop is always offered; a double-click is one press, not Stop then Start.
                enabled: row.authorized || row.streamOn
                doubleClickIsOne: true
                Accessible.description: row.name
                onClicked: row.streamOn ? row.stopClicked() : row.startClicked()
            }
            XButton {
                width: 120
                height: 28
                minorButton: true
                readonly property bool alreadyOnWifi: row.connection === Device.USB && row.wifiTwin
                buttonText: row.connection === Device.WIFI ? qsTr("USB Connection") : qsTr("WiFi Connection")
                // A phone already connected over the network needs no second switch. Qt Quick
                // does not tell a screen reader that a button is disabled: the description does.
                enabled: row.authorized && !alreadyOnWifi
                Accessible.description: alreadyOnWifi ? qsTr("Already connected over Wi-Fi") : row.name
                onClicked: row.connectionClicked()
            }
        }

        Row {
            spacing: 8
            XButton {
                width: 82
                height: 22
                isSmall: true
                buttonText: qsTr("Install Audio")
                enabled: row.authorized
                Accessible.description: row.name
                onClicked: row.installAudioClicked()
            }
            XButton {
                width: 82
                height: 22
                isSmall: true
                buttonText: qsTr("Start Audio")
                enabled: row.authorized
                Accessible.description: row.name
                onClicked: row.startAudioClicked()
            }
            XButton {
                width: 82
                height: 22
                isSmall: true
                isRedBtn: true
                buttonText: qsTr("Stop Audio")
                Accessible.description: row.name
                onClicked: row.stopAudioClicked()
            }
        }
    }
}
