import QtQuick 2.14
import QtQuick.Window 2.14
import AudioOutput 1.0
import Devices 1.0
import FetchOutcome 1.0
import ObsOutcome 1.0
import "../widget"
import "../manager"

// The device list page: the connection guide while no phone is connected, else the table
// of phones (DeviceList's rows) with their Start / Stop, Copy, Wi-Fi / USB and audio
// actions. It lays them out and words everything the user must be told; the rows and what
// the actions do belong to DeviceList.
Item {
    id: mainLayout

    readonly property string tavimoCodeTips: qsTr("Click 'Start' to get Tavimo code")
    readonly property bool connected: DeviceList.count > 0
    // Goes up with every switch of language: the wording bindings read it to follow.
    property int wording: 0
    readonly property string guideWarning: wording >= 0 && DeviceList.adbMissing ? problemText(Problem.ADB_MISSING, "")
                                         : DeviceList.adbError !== "" ? problemText(Problem.DEVICES_FAILED, DeviceList.adbError)
                                         : ""

    // The window shows these as toasts.
    signal toast(bool isOk, string text)
    // OBS wants its password: the window opens the settings.
    signal obsSettingsWanted()

    width: 768
    height: 424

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
        model: DeviceList
        placeholder: mainLayout.tavimoCodeTips
        wording: mainLayout.wording
        wordProblem: mainLayout.problemText
        choosingSerial: sourcePopup.isOpen ? sourcePopup.serial : ""
        onSourceChoiceOpened: {
            sourcePopup.serial = serial
            sourcePopup.sources = sources
            // Over the whole window, not inside the list.
            sourcePopup.parent = mainLayout.Window.contentItem
            sourcePopup.openFor(field, labels, index, note)
        }
        onStartClicked: DeviceList.start(serial)
        onStopClicked: DeviceList.stop(serial)
        onStopStreamClicked: DeviceList.stopStream(serial, key)
        onCopyClicked: mainLayout.copyCode(code)
        onConnectionClicked: {
            if (toWifi)
                DeviceList.switchToWifi(serial)
            else
                DeviceList.switchToUsb(serial)
        }
        onInstallAudioClicked: mainLayout.audioAction(serial, "install")
        onStartAudioClicked: mainLayout.audioAction(serial, "start")
        onStopAudioClicked: mainLayout.audioAction(serial, "stop")
        onAddToObsClicked: obsLink.addToObs(phone, code, name, source)
        onGuideClicked: obsGuide.open()
        onChooseServerFileClicked: mainLayout.chooseServerFile()
        onNoticeClicked: noticePopup.show(text)
    }

    // The list of a row's Source choice; what it offers was taken when it opened.
    XListPopup {
        id: sourcePopup
        property string serial
        property var sources: []
        onChosen: DeviceList.chooseSource(serial, sources[index])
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
                mainLayout.toast(false, mainLayout.problemText(Problem.SERVER_CHOOSE_FAILED, error))
                return
            }
            mainLayout.toast(true, qsTr("The capture server file is in place. Press Start again."))
            DeviceList.serverFileChosen()
        }
    }

    // A finished download: the toast says how it went; a file in place takes the offer away.
    FetchMessages { id: fetchMessages }

    // `missing`: the Problem whose offer the download answers.
    function fetchFinished(outcome, detail, what, missing, next) {
        var done = outcome === FetchOutcome.DONE
        var text = fetchMessages.outcomeText(outcome, detail, what)
        console.log("Tell the user: download " + text)
        toast(done, done ? text + " " + next : text)
        if (done)
            DeviceList.fileFetched(missing)
    }

    Connections {
        target: downloads.server
        function onFinished(outcome, detail) {
            mainLayout.fetchFinished(outcome, detail, qsTr("The capture server"), Problem.SERVER_MISSING,
                                     qsTr("Press Start again."))
        }
    }

    Connections {
        target: downloads.soundApp
        function onFinished(outcome, detail) {
            mainLayout.fetchFinished(outcome, detail, qsTr("The sound app"), Problem.SOUND_APP_MISSING,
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

    Connections {
        target: obsLink
        function onAddedToObs(serial, outcome, detail) {
            if (outcome === ObsOutcome.OK) {
                DeviceList.setNotice(serial, Problem.NO_PROBLEM, "")
                mainLayout.toast(true, qsTr("Added to OBS."))
                return
            }
            var text = obsMessages.failureText(outcome, detail, obsLink.host + ":" + obsLink.port)
            console.log("Tell the user: obs " + serial + " " + text)
            DeviceList.setNotice(serial, Problem.OBS_FAILED, text)
            mainLayout.toast(false, text)
            if (obsMessages.wantsPassword(outcome))
                mainLayout.obsSettingsWanted()
        }
    }

    Connections {
        target: typeof audioServer === "undefined" ? null : audioServer
        function onAudioFailed(serial, reason, detail) {
            if (reason === AudioOutput.AUDIO_APP_MISSING) {
                mainLayout.tell(serial, Problem.SOUND_APP_MISSING, detail)
                return
            }
            mainLayout.tell(serial, Problem.AUDIO_FAILED, mainLayout.audioFailureText(reason, detail))
        }
        function onAudioInstalled(serial) { mainLayout.toast(true, qsTr("The audio app is installed on the phone.")) }
    }

    Connections {
        target: DeviceList
        function onProblem(serial, kind, detail) { mainLayout.toast(false, mainLayout.problemText(kind, detail)) }
    }

    // The placeholder and every notice follow a switch of language.
    Connections {
        target: typeof languageTranslator === "undefined" ? null : languageTranslator
        function onLanguageChanged(langInt, langStr) { mainLayout.wording++ }
    }

    function copyCode(code) {
        toast(true, qsTr("Success to copy Tavimo code:") + code)
        utils.copy2ClipBoard(code)
        console.log("copy tavimo code to clipboard: " + code)
    }

    function audioAction(serial, action) {
        if (typeof audioServer === "undefined") {
            toast(false, problemText(Problem.AUDIO_UNAVAILABLE, ""))
            return
        }
        if (action === "install")
            audioServer.installonly(serial)
        else if (action === "start")
            audioServer.start(serial)
        else
            audioServer.stop()
    }

    // What the page tells itself: a toast, and the phone's row keeps it until its next Start.
    function tell(serial, kind, detail) {
        var text = problemText(kind, detail)
        console.log("Tell the user: " + kind + " " + serial + " " + text)
        DeviceList.setNotice(serial, kind, detail)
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

    // Everything the device list tells, worded: `kind` is a Problem, `detail` its specifics.
    function problemText(kind, detail) {
        switch (kind) {
        case Problem.ADB_MISSING:
            return qsTr("adb was not found. Put the adb program beside Tavimo, or install it (on Debian: sudo apt install adb), then restart Tavimo.")
        case Problem.DEVICES_FAILED:
            return qsTr("adb could not list the phones: %1. Tavimo keeps trying.").arg(detail)
        case Problem.SERVER_UNKNOWN:
            return qsTr("This is not the scrcpy 3.0.2 server; streaming may fail")
        case Problem.SERVER_CHOOSE_FAILED:
            return qsTr("Could not copy the capture server file: %1").arg(detail)
        case Problem.SERVER_MISSING:
            // detail: the folders looked in, one a line.
            return qsTr("The capture server is missing. Put the scrcpy 3.0.2 server file, named \"scrcpy-server\", in the folder %1 and press Start again.").arg(detail.split("\n").join(" " + qsTr("or") + " "))
        case Problem.STAGING:
            return qsTr("Tavimo is copying the capture server to the phone. Press Start again in a moment.")
        case Problem.PUSH_FAILED:
            return qsTr("Could not copy the capture server to the phone: %1").arg(detail)
        case Problem.SERVER_EXITED:
        case Problem.SERVER_VERSION:
            return qsTr("The capture server stopped on the phone: %1. Check that \"scrcpy-server\" is the scrcpy 3.0.2 server, then press Start again.").arg(detail)
        case Problem.NO_VIDEO:
            return qsTr("No video came from the phone. Check that \"scrcpy-server\" is the scrcpy 3.0.2 server and the phone is unlocked, then press Start again.")
        case Problem.PHONE_ENDED:
            return qsTr("The phone stopped sending video, so the stream has ended. Press Start to stream again.")
        case Problem.BROADCASTER_LEFT:
            return qsTr("The broadcaster closed the stream. Press Start to stream again.")
        case Problem.SOUND_FAILED:
            return qsTr("The capture server refused to send the phone's sound, so the stream has ended. Turn off \"Phone sound in the stream\" in the settings, then press Start again.")
        case Problem.POOL_BUSY:
            return qsTr("Four phones are streaming already. Stop one of them first.")
        case Problem.CODE_CHANGED:
            return qsTr("Another program took this phone's port, so its code is now %1. Put the new code into the broadcaster.").arg(detail)
        case Problem.NO_PORT:
            return qsTr("No free network port for the stream. Close programs that use ports 55001 to 57201, then press Start again.")
        case Problem.FORWARD_FAILED:
            return qsTr("adb could not open the connection to the phone: %1").arg(detail)
        case Problem.NO_WIFI_ADDRESS:
            return qsTr("Connect the phone to Wi-Fi first.")
        case Problem.WIFI_WAITING:
            return qsTr("Waiting for the phone's adb to restart on Wi-Fi, then connecting again…")
        case Problem.CONNECT_FAILED:
            return qsTr("Could not connect to the phone over Wi-Fi: %1").arg(detail)
        case Problem.UNAUTHORIZED:
            return qsTr("Accept the prompt on the phone to allow USB debugging.")
        case Problem.AUDIO_UNAVAILABLE:
            return qsTr("Audio is not available yet.")
        case Problem.AUDIO_FAILED:
        case Problem.OBS_FAILED:
            return detail
        // A row shows two lines of these: short, and what to do next.
        case Problem.CAMERA_NEEDS_ANDROID_12:
            return qsTr("Camera mirroring needs Android 12")
        case Problem.CAMERA_NOT_FOUND:
            return qsTr("The chosen camera is gone; choose again under Source")
        case Problem.CAMERA_FACING_MISSING:
            return qsTr("No camera faces that way; choose another under Source")
        case Problem.CAMERA_NO_SIZE:
            return qsTr("No camera size fits the resolution; change it in the settings")
        case Problem.CAMERA_DISCONNECTED:
            return qsTr("Another app took the camera; the stream ended")
        case Problem.ONE_CAMERA:
            return qsTr("One camera at a time: stop the other camera first")
        case Problem.SOUND_APP_MISSING:
            return qsTr("The phone needs the sound app (sndcpy.apk), and Tavimo has none yet. Press Download to fetch it, then press Start Audio again.")
        }
        return ""
    }
}
