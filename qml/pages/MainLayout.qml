import QtQuick 2.14
import QtQuick.Window 2.14
import AudioOutput 1.0
import FetchOutcome 1.0
import ObsOutcome 1.0
import StreamState 1.0
import "../widget"
import "../manager"
import "../manager/rows.js" as Rows
import "../manager/registry.js" as Registry

// The device list page: the connection guide while no phone is connected, else the table
// of phones with their Start / Stop, Copy, Wi-Fi / USB and audio actions. It keeps the
// rows in step with the registry and words everything the user must be told.
Item {
    id: mainLayout

    // The DeviceRegistry whose phones this page shows.
    property var registry
    readonly property string tavimoCodeTips: qsTr("Click 'Start' to get Tavimo code")
    readonly property bool connected: deviceCount > 0
    property int deviceCount: 0
    property string guideWarning
    // Per serial, the last problem the user was told about that phone.
    property var notices: ({})
    // Per serial, what that notice says ({kind, detail}), to word it again in a new language.
    property var noticeSources: ({})

    // The window shows these as toasts.
    signal toast(bool isOk, string text)
    // OBS wants its password: the window opens the settings.
    signal obsSettingsWanted()

    width: 768
    height: 424

    ListModel { id: deviceModelList }

    DeviceGuide {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 20
        visible: !mainLayout.connected
        warning: mainLayout.guideWarning
        onChooseFileClicked: mainLayout.chooseServerFile()
    }

    DeviceTable {
        id: table
        anchors.horizontalCenter: parent.horizontalCenter
        y: 20
        visible: mainLayout.connected
        model: deviceModelList
        placeholder: mainLayout.tavimoCodeTips
        onActionClicked: mainLayout.startButtonClicked(index)
        onCopyClicked: mainLayout.copyCode(index)
        onConnectionClicked: mainLayout.wifiButtonClicked(index, curUSB)
        onInstallAudioClicked: mainLayout.audioAction(index, "install")
        onStartAudioClicked: mainLayout.audioAction(index, "start")
        onStopAudioClicked: mainLayout.audioAction(index, "stop")
        onAddToObsClicked: mainLayout.addToObs(index)
        onGuideClicked: obsGuide.open()
        onChooseServerFileClicked: mainLayout.chooseServerFile()
        onNoticeClicked: noticePopup.show(text)
    }

    NoticePopup {
        id: noticePopup
        parent: mainLayout
        x: (mainLayout.width - width) / 2
        y: (mainLayout.height - height) / 2
    }

    // "Choose file…": the chosen file is copied into the user's data folder (no root needed).
    function chooseServerFile() {
        filePicker.open(mainLayout.Window.window, qsTr("Choose the capture server file"),
                        [qsTr("scrcpy server file") + " (scrcpy-server*)", qsTr("All files") + " (*)"])
    }

    Connections {
        target: filePicker
        function onChosen(path) {
            var error = serverFile.adopt(path)
            if (error !== "") {
                mainLayout.toast(false, mainLayout.problemText("serverChooseFailed", error))
                return
            }
            mainLayout.toast(true, qsTr("The capture server file is in place. Press Start again."))
            for (var i = 0; i < deviceModelList.count; ++i)
                deviceModelList.setProperty(i, "offerChooseFile", false)
        }
    }

    // A finished download: the toast says how it went; a file in place takes the offer away.
    FetchMessages { id: fetchMessages }

    function fetchFinished(outcome, detail, what, offerField, next) {
        var done = outcome === FetchOutcome.DONE
        var text = fetchMessages.outcomeText(outcome, detail, what)
        console.log("Tell the user: download " + text)
        toast(done, done ? text + " " + next : text)
        if (!done)
            return
        for (var i = 0; i < deviceModelList.count; ++i) {
            var serial = deviceModelList.get(i).deviceSerial
            if (deviceModelList.get(i)[offerField])
                setNotice(serial, "")
            deviceModelList.setProperty(i, offerField, false)
        }
    }

    Connections {
        target: downloads.server
        function onFinished(outcome, detail) {
            mainLayout.fetchFinished(outcome, detail, qsTr("The capture server"), "offerChooseFile",
                                     qsTr("Press Start again."))
        }
    }

    Connections {
        target: downloads.soundApp
        function onFinished(outcome, detail) {
            mainLayout.fetchFinished(outcome, detail, qsTr("The sound app"), "offerSoundApp",
                                     qsTr("Press Start Audio again."))
        }
    }

    ObsGuide {
        id: obsGuide
        parent: mainLayout
        x: (mainLayout.width - width) / 2
        y: (mainLayout.height - height) / 2
    }

    ObsMessages { id: obsMessages }

    Component.onCompleted: rebuild()

    Connections {
        target: obsLink
        function onAddedToObs(serial, outcome, detail) {
            if (outcome === ObsOutcome.OK) {
                mainLayout.setNotice(serial, "")
                mainLayout.toast(true, qsTr("Added to OBS."))
                return
            }
            var text = obsMessages.failureText(outcome, detail, obsLink.host + ":" + obsLink.port)
            console.log("Tell the user: obs " + serial + " " + text)
            mainLayout.setNotice(serial, text)
            mainLayout.toast(false, text)
            if (obsMessages.wantsPassword(outcome))
                mainLayout.obsSettingsWanted()
        }
    }

    Connections {
        target: typeof audioServer === "undefined" ? null : audioServer
        function onAudioFailed(serial, reason, detail) {
            if (reason === AudioOutput.AUDIO_APP_MISSING)
                mainLayout.tell(serial, "soundAppMissing", detail)
            else
                mainLayout.tell(serial, "audioFailed", mainLayout.audioFailureText(reason, detail))
        }
        function onAudioInstalled(serial) { mainLayout.toast(true, qsTr("The audio app is installed on the phone.")) }
    }

    Connections {
        target: mainLayout.registry
        function onDeviceConnectionChange() { mainLayout.rebuild() }
        function onDeviceStateChange(serial, state) {
            Rows.setField(deviceModelList, serial, "deviceState", state)
        }
        function onDeviceNameChange(devSerial, serial, name) {
            console.log("device name change: " + devSerial + " " + serial + " " + name)
            Rows.applyName(deviceModelList, mainLayout.registry.deviceInfoList, devSerial, name)
        }
        function onAndroidVersionChange(serial, version) {
            Rows.applyVersions(deviceModelList, mainLayout.registry.deviceInfoList)
        }
        function onProblem(serial, kind, detail) { mainLayout.tell(serial, kind, detail) }
        function onAdbMissingChanged() { mainLayout.showAdbState() }
        function onAdbErrorChanged() { mainLayout.showAdbState() }
    }

    // The placeholder and every notice follow a switch of language.
    Connections {
        target: typeof languageTranslator === "undefined" ? null : languageTranslator
        function onLanguageChanged(langInt, langStr) { mainLayout.reword() }
    }

    function reword() {
        Object.keys(noticeSources).forEach(function (serial) {
            var source = noticeSources[serial]
            notices[serial] = source ? problemText(source.kind, source.detail) : ""
        })
        showAdbState()
        rebuild()
    }

    function showAdbState() {
        guideWarning = registry.adbMissing ? problemText("adbMissing", "")
                     : registry.adbError !== "" ? problemText("devicesFailed", registry.adbError) : ""
    }

    function rebuild() {
        if (!registry)
            return
        // Phones that went while streaming keep their rows until they are back.
        var records = registry.deviceInfoList.concat(registry.awayRecords)
        deviceCount = records.length
        if (deviceCount > 0) {
            Rows.rebuild(deviceModelList, records, notices)
            Object.keys(noticeSources).forEach(function (serial) {
                var source = noticeSources[serial]
                Rows.setField(deviceModelList, serial, "offerChooseFile", !!source && source.kind === "serverMissing")
                Rows.setField(deviceModelList, serial, "offerSoundApp", !!source && source.kind === "soundAppMissing")
            })
        }
    }

    function serialAt(index) {
        return index >= 0 && index < deviceModelList.count ? deviceModelList.get(index).deviceSerial : ""
    }

    // The row's Start or Stop, whichever its phone's stream offers.
    function startButtonClicked(index) {
        var serial = serialAt(index)
        if (serial === "")
            return
        if (phoneStreams.state(deviceModelList.get(index).realSerial) === StreamState.IDLE) {
            console.log("Start service : " + index)
            setNotice(serial, "")
            registry.startStream(serial)
        } else {
            console.log("Stop service : " + index)
            registry.stopStream(serial)
        }
    }

    function addToObs(index) {
        var serial = serialAt(index)
        if (serial === "")
            return
        var row = deviceModelList.get(index)
        // The phone's own serial: its input in OBS is kept under it.
        obsLink.addToObs(row.realSerial, phoneStreams.code(row.realSerial), row.deviceName)
    }

    function copyCode(index) {
        var serial = serialAt(index)
        if (serial === "")
            return
        var code = phoneStreams.code(deviceModelList.get(index).realSerial)
        toast(true, qsTr("Success to copy Tavimo code:") + code)
        utils.copy2ClipBoard(code)
        console.log("copy tavimo code to clipboard: " + code)
    }

    function wifiButtonClicked(index, curUSB) {
        var serial = serialAt(index)
        if (serial === "")
            return
        if (curUSB)
            registry.switchToWifi(serial)
        else
            registry.switchToUsb(serial)
    }

    function audioAction(index, action) {
        var serial = serialAt(index)
        if (typeof audioServer === "undefined") {
            toast(false, problemText("audioUnavailable", ""))
            return
        }
        if (action === "install")
            audioServer.installonly(serial)
        else if (action === "start")
            audioServer.start(serial)
        else
            audioServer.stop()
    }

    function setNotice(serial, text, kind, detail) {
        notices[serial] = text
        noticeSources[serial] = text === "" ? null : { kind: kind, detail: detail }
        Rows.setField(deviceModelList, serial, "notice", text)
    }

    // Tells the user: a toast, and the phone's row keeps the text until its next Start.
    function tell(serial, kind, detail) {
        var text = problemText(kind, detail)
        console.log("Tell the user: " + kind + " " + serial + " " + text)
        if (serial !== "" && kind !== "unauthorized")
            setNotice(serial, text, kind, detail)
        if (serial !== "") {
            Rows.setField(deviceModelList, serial, "offerChooseFile", kind === "serverMissing")
            Rows.setField(deviceModelList, serial, "offerSoundApp", kind === "soundAppMissing")
        }
        toast(false, text)
    }

    function audioFailureText(reason, detail) {
        switch (reason) {
        case AudioOutput.AUDIO_SCRIPT_MISSING:
            return qsTr("Audio needs the sndcpy script beside Tavimo (%1).").arg(detail)
        case AudioOutput.AUDIO_SCRIPT_FAILED:
            return qsTr("The audio script failed: %1").arg(detail)
        case AudioOutput.AUDIO_SCRIPT_TIMEOUT:
            return qsTr("The audio script did not finish within 30 seconds: %1").arg(detail)
        case AudioOutput.AUDIO_CONNECT_FAILED:
            return qsTr("No sound came from the phone (%1). Allow the audio app on the phone, then press Start Audio again.").arg(detail)
        case AudioOutput.AUDIO_ENDED:
            return qsTr("The phone's sound stopped (%1): its audio app ended or the phone went away. Press Start Audio to play it again.").arg(detail)
        }
        return detail
    }

    function problemText(kind, detail) {
        switch (kind) {
        case "adbMissing":
            return qsTr("adb was not found. Put the adb program beside Tavimo, or install it (on Debian: sudo apt install adb), then restart Tavimo.")
        case "devicesFailed":
            return qsTr("adb could not list the phones: %1. Tavimo keeps trying.").arg(detail)
        case "serverUnknown":
            return qsTr("This is not the scrcpy 3.0.2 server; streaming may fail")
        case "serverChooseFailed":
            return qsTr("Could not copy the capture server file: %1").arg(detail)
        case "serverMissing":
            return qsTr("The capture server is missing. Put the scrcpy 3.0.2 server file, named \"scrcpy-server\", in the folder %1 and press Start again.").arg(detail)
        case "staging":
            return qsTr("Tavimo is copying the capture server to the phone. Press Start again in a moment.")
        case "pushFailed":
            return qsTr("Could not copy the capture server to the phone: %1").arg(detail)
        case "serverExited":
            return qsTr("The capture server stopped on the phone: %1. Check that \"scrcpy-server\" is the scrcpy 3.0.2 server, then press Start again.").arg(detail)
        case "noVideo":
            return qsTr("No video came from the phone. Check that \"scrcpy-server\" is the scrcpy 3.0.2 server and the phone is unlocked, then press Start again.")
        case "phoneEnded":
            return qsTr("The phone stopped sending video, so the stream has ended. Press Start to stream again.")
        case "broadcasterLeft":
            return qsTr("The broadcaster closed the stream. Press Start to stream again.")
        case "soundFailed":
            return qsTr("The capture server refused to send the phone's sound, so the stream has ended. Turn off \"Phone sound in the stream\" in the settings, then press Start again.")
        case "poolBusy":
            return qsTr("Four phones are streaming already. Stop one of them first.")
        case "codeChanged":
            return qsTr("Another program took this phone's port, so its code is now %1. Put the new code into the broadcaster.").arg(detail)
        case "noPort":
            return qsTr("No free network port for the stream. Close programs that use ports 55001 to 57201, then press Start again.")
        case "forwardFailed":
            return qsTr("adb could not open the connection to the phone: %1").arg(detail)
        case "noWifiAddress":
            return qsTr("Connect the phone to Wi-Fi first.")
        case "wifiWaiting":
            return qsTr("Waiting for the phone's adb to restart on Wi-Fi, then connecting again…")
        case "connectFailed":
            return qsTr("Could not connect to the phone over Wi-Fi: %1").arg(detail)
        case "unauthorized":
            return qsTr("Accept the prompt on the phone to allow USB debugging.")
        case "audioUnavailable":
            return qsTr("Audio is not available yet.")
        case "audioFailed":
            return detail
        case "soundAppMissing":
            return qsTr("The phone needs the sound app (sndcpy.apk), and Tavimo has none yet. Press Download to fetch it, then press Start Audio again.")
        }
        return kind
    }
}
