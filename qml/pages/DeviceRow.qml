import QtQuick 2.14
import DeviceState 1.0
import StreamState 1.0
import "../widget"

// One phone in the device list: name, connection type, its stream (the Tavimo code with
// Copy and what the stream is doing, or what the user must do), the Start / Stop and
// connection buttons and the audio buttons. The stream comes from phoneStreams by the
// phone's own serial. A screen reader reads the row as its phone's name, type, code and
// stream state, then its buttons.
Rectangle {
    id: row

    property string deviceName
    // The phone's own serial, which keys its stream.
    property string phone
    property string connectType
    property int deviceState: DeviceState.DEVICE
    // What the code column says while the phone does not stream.
    property string placeholder
    property string notice
    // Whether this phone's sound is starting or playing; "" otherwise.
    property string audioNote
    // The notice says the capture server file is missing: offer to choose it.
    property bool offerChooseFile: false
    // The notice says the sound app is missing: offer to download it.
    property bool offerSoundApp: false
    property bool hasWifiDevice: false
    // The code the broadcaster's Tavimo input plays ("" when none); an addition is under way.
    property string obsCode
    property bool addingToObs: false
    property var columnWidths: [140, 60, 210, 270]

    // Read through revision, so that the bindings follow every change of the streams.
    readonly property int streamState: phoneStreams.revision >= 0 ? phoneStreams.state(phone) : StreamState.IDLE
    readonly property string streamCode: phoneStreams.revision >= 0 ? phoneStreams.code(phone) : ""
    readonly property int streamNote: phoneStreams.revision >= 0 ? phoneStreams.note(phone) : StreamState.NO_PROBLEM
    readonly property bool streamOn: streamState !== StreamState.IDLE
    readonly property bool inObs: obsCode !== "" && obsCode === streamCode

    // Start or Stop.
    signal actionClicked()
    signal copyClicked()
    signal connectionClicked()
    signal addToObsClicked()
    signal installAudioClicked()
    signal startAudioClicked()
    signal stopAudioClicked()
    signal chooseFileClicked()
    signal noticeClicked()

    readonly property bool authorized: deviceState === DeviceState.DEVICE
    readonly property string typeText: connectType === "WiFi" ? qsTr("WiFi") : qsTr("USB")
    readonly property string codeText: streamOn ? streamCode
                                       : authorized ? placeholder
                                                    : stateAdvice.text
    readonly property string streamText: {
        switch (streamState) {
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
    readonly property string streamNoteText: {
        switch (streamNote) {
        case StreamState.SOUND_NEEDS_ANDROID_11:
            return qsTr("This phone cannot send its sound (Android 11 or later needed)")
        case StreamState.SOUND_NEEDS_UNLOCK:
            return qsTr("Unlock the phone, then Stop and Start to add its sound")
        case StreamState.SOUND_UNAVAILABLE:
            return qsTr("The phone did not send its sound; the log has the capture server's reason")
        }
        return ""
    }

    // Grows to show a state's advice whole, the stream's lines or the "Choose file…" offer; a
    // long notice takes two lines and opens in full when pressed.
    height: Math.max(100, textColumn.height + 16)
    color: "transparent"

    DeviceStateAdvice {
        id: stateAdvice
        state: row.deviceState
    }

    Accessible.role: Accessible.ListItem
    Accessible.name: [deviceName, typeText, codeText, streamText, streamNoteText, audioNote, notice].filter(function (t) { return t !== "" }).join(", ")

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
        text: row.deviceName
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

        Row {
            spacing: 8
            XText {
                width: row.streamOn ? Math.min(implicitWidth, parent.parent.width - copyButton.width - 8)
                                    : parent.parent.width
                anchors.verticalCenter: parent.verticalCenter
                groupName: row.streamOn ? "style_color_14_semibold"
                                        : row.authorized ? "style_light_14_regular" : "style_red_14_semibold"
                text: row.codeText
                // A code is one short line; the hint and a state's advice are read whole.
                wrapMode: row.streamOn ? Text.NoWrap : Text.WordWrap
            }
            XButton {
                id: copyButton
                visible: row.streamOn
                width: 56
                height: 22
                isSmall: true
                buttonText: qsTr("Copy")
                Accessible.description: row.deviceName
                onClicked: row.copyClicked()
            }
        }

        XText {
            width: parent.width
            visible: row.streamText !== ""
            groupName: row.streamState === StreamState.STREAMING ? "style_color_12_semibold"
                       : row.streamState === StreamState.DISCONNECTED ? "style_red_12_semibold" : "style_light_12_regular"
            text: row.streamText
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }

        XText {
            width: parent.width
            visible: row.streamNoteText !== ""
            groupName: "style_light_12_regular"
            text: row.streamNoteText
            wrapMode: Text.WordWrap
        }

        Row {
            visible: row.streamState === StreamState.WAITING || row.streamState === StreamState.STREAMING
            spacing: 8
            XButton {
                width: 96
                height: 22
                isSmall: true
                loading: row.addingToObs
                buttonText: qsTr("Add to OBS")
                Accessible.description: row.deviceName
                onClicked: row.addToObsClicked()
            }
            XText {
                anchors.verticalCenter: parent.verticalCenter
                visible: row.inObs
                groupName: "style_color_14_semibold"
                text: qsTr("In OBS")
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
            visible: row.offerChooseFile
            width: 120
            height: 24
            isSmall: true
            buttonText: qsTr("Choose file…")
            Accessible.description: row.deviceName
            onClicked: row.chooseFileClicked()
        }

        FetchPanel {
            visible: row.offerChooseFile
            width: parent.width
            fetch: downloads.server
            what: qsTr("The capture server")
            description: row.deviceName
        }

        FetchPanel {
            visible: row.offerSoundApp
            width: parent.width
            fetch: downloads.soundApp
            what: qsTr("The sound app")
            description: row.deviceName
        }
    }

    Column {
        x: row.columnWidths[0] + row.columnWidths[1] + row.columnWidths[2]
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8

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
                Accessible.description: row.deviceName
                onClicked: row.actionClicked()
            }
            XButton {
                width: 120
                height: 28
                minorButton: true
                readonly property bool alreadyOnWifi: row.connectType === "USB" && row.hasWifiDevice
                buttonText: row.connectType === "WiFi" ? qsTr("USB Connection") : qsTr("WiFi Connection")
                // A phone already connected over the network needs no second switch. Qt Quick
                // does not tell a screen reader that a button is disabled: the description does.
                enabled: row.authorized && !alreadyOnWifi
                Accessible.description: alreadyOnWifi ? qsTr("Already connected over Wi-Fi") : row.deviceName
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
                Accessible.description: row.deviceName
                onClicked: row.installAudioClicked()
            }
            XButton {
                width: 82
                height: 22
                isSmall: true
                buttonText: qsTr("Start Audio")
                enabled: row.authorized
                Accessible.description: row.deviceName
                onClicked: row.startAudioClicked()
            }
            XButton {
                width: 82
                height: 22
                isSmall: true
                isRedBtn: true
                buttonText: qsTr("Stop Audio")
                Accessible.description: row.deviceName
                onClicked: row.stopAudioClicked()
            }
        }
    }
}
