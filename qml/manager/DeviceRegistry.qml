import QtQuick 2.14
import AdbProcess 1.0
import DeviceState 1.0
import "registry.js" as Registry
import "launch.js" as Launch
import StreamState 1.0

// The front end's picture of the connected phones and their streams. Polls adb every
// 3 s, drives the general adb queue, prepares phones that become ready, and carries out on
// the phones what phoneStreams (each phone's stream, its code and resuming) asks for: the
// tunnel and a capture server from the pool of four, and their removal.
// It shows nothing itself: pages listen to its signals, and everything the user must be
// told leaves through `problem` (the page words it). GUI thread only; owns its adb runners.
Item {
    id: registry
    visible: false

    property var deviceInfoList: []
    property int adbTaskId: 100
    property bool adbMissing: false
    // adb's first error line while `adb devices` fails (adb found, but no list); "" otherwise.
    property string adbError: ""
    readonly property string serverLocalPath: serverFile.path
    // Per serial: "pending" while the jar's push is queued, "done" after it, "failed".
    property var staging: ({})
    // Serials whose address query was asked for by a switch to Wi-Fi.
    property var pendingWifi: ({})
    // Per serial, the first line the last capture server that ended there wrote.
    property var serverErrors: ({})
    // Records of phones that went while their stream was on: their rows stay (the stream
    // resumes when the phone is back, or the user stops it) until the phone is named again.
    property var awayRecords: []
    // Network addresses being connected after a switch to Wi-Fi (registry.js connectAnswer).
    property var wifiWaits: ({})

    signal deviceConnectionChange()
    signal deviceStateChange(string serial, int state)
    signal deviceNameChange(string devSerial, string serial, string name)
    signal androidVersionChange(string serial, string version)
    signal getDeviceIPDone(string serial, string ip)
    // Something the user must be told: kind names it, detail adds the specifics.
    signal problem(string serial, string kind, string detail)

    function nextId() { return adbTaskId++ }

    function record(serial) { return Registry.recordBySerial(deviceInfoList, serial) }

    function indexOfDeviceInfoListBySerial(devInfoList, serial) {
        return Registry.indexOfDeviceInfoListBySerial(devInfoList, serial)
    }

    // Looks again (the user may have put the file in place meanwhile); logs which file it is.
    function haveServerFile() { return serverFile.refresh() }

    // What the start and stop steps reach outside (launch.js).
    property var env: null

    Component.onCompleted: {
        var pool = []
        for (var i = 0; i < adbDeviceServer.count; ++i)
            pool.push(adbDeviceServer.itemAt(i))
        env = {
            adb: adbProcess,
            pool: pool,
            nextId: nextId,
            log: function (text) { console.log(text) }
        }
    }

    Timer {
        id: adbDeviceTimer
        interval: 3000
        repeat: true
        running: true
        // A poll still waiting in the queue (adb slow or busy) makes another one pointless.
        property bool pollQueued: false
        onTriggered: {
            if (pollQueued)
                return
            pollQueued = true
            adbProcess.devices(nextId(), Registry.TaskType.DEVICES)
        }
    }

    AdbProcess {
        id: adbProcess
        onAdbTaskWakeup: doTask()
        onAdbProcessResult: {
            if (processResult === AdbProcess.ADB_EXEC_NOT_FOUND && !registry.adbMissing) {
                registry.adbMissing = true
                registry.problem("", "adbMissing", "")
            } else if (processResult === AdbProcess.ADB_EXEC_STARTED) {
                registry.adbMissing = false
            }
        }
        onAdbTaskResult: {
            console.log("adb output dump : " + new Date().toLocaleString() + " " + type + " " + output)
            if (type === Registry.TaskType.DEVICES)
                adbDeviceTimer.pollQueued = false
            registry.handleResult(type, devSerial, output, getErrorOut())
            removeTask(id)
            doTask()
        }
    }

    // The pool: each item runs one capture server at a time.
    Repeater {
        id: adbDeviceServer
        model: Launch.adbDeviceServerMax
        delegate: Item {
            id: poolItem
            property bool isBusy: false
            property string serial
            property string scid

            function runServerOnDevice(id, type, devSerial, path, resolution, bitrate, scidText, fps, sound) {
                isBusy = true
                serial = devSerial
                scid = scidText
                adbProcessDeviceServer.runServerOnDevice(id, type, devSerial, path, resolution, bitrate, scidText, fps,
                                                         sound)
            }

            // Its task result follows and frees the item.
            function endServer() { adbProcessDeviceServer.kill() }

            AdbProcess {
                id: adbProcessDeviceServer
                // The server's lines may say why it turned the phone's sound off.
                onOutputArrived: phoneStreams.serverSaid(poolItem.serial, poolItem.scid, getErrorOut() + "\n" + getStdOut())
                onAdbTaskResult: {
                    poolItem.isBusy = false
                    registry.serverExited(poolItem.serial, poolItem.scid, getErrorOut(), output)
                }
            }
        }
    }

    Connections {
        target: phoneStreams
        function onLaunch(phone, adbSerial, devicePort, scid, sound) {
            registry.launch(phone, adbSerial, devicePort, scid, sound)
        }
        function onTeardown(adbSerial, devicePort, scid) { Launch.teardown(registry.env, adbSerial, devicePort, scid) }
        function onProblem(adbSerial, kind) { registry.streamProblem(adbSerial, kind) }
        function onChanged() { registry.pruneAway() }
    }

    function handleResult(type, devSerial, output, errorOutput) {
        // The refresh after a stop, or the staging copy: a start waiting for it may go on.
        if (type === Registry.TaskType.SHELL_COPY)
            phoneStreams.refreshDone(devSerial)
        switch (Registry.resultKind(type, output, errorOutput)) {
        case "devices":
            adbError = ""
            applyDeviceList(Registry.parseDeviceList(adbProcess.getDevicesInfoFromStdOut()))
            break
        case "devicesFailed":
            devicesFailed(adbProcess.getFailureCause())
            break
        case "name": {
            var reply = adbProcess.getDeviceNameFromFromStdOut()
            console.log("get device name: " + reply)
            var events = Registry.applyNameReply(deviceInfoList, devSerial, reply)
            if (events.name) {
                phoneStreams.setSdk(events.name.serial, adbProcess.getDeviceSdkFromStdOut())
                deviceNameChange(events.name.devSerial, events.name.serial, events.name.name)
            }
            if (events.version)
                androidVersionChange(events.version.serial, events.version.version)
            // Named now: a phone whose stream waits for it resumes.
            var named = record(devSerial)
            if (named && named.deviceState === DeviceState.DEVICE)
                phoneStreams.listed(named.realSerial, devSerial)
            pruneAway()
            break
        }
        case "pushed":
            staging[devSerial] = "done"
            break
        case "pushFailed":
            staging[devSerial] = "failed"
            problem(devSerial, "pushFailed", Registry.firstLine(errorOutput, output))
            break
        case "address":
            applyAddress(devSerial, adbProcess.getDeviceIPFromStdOut())
            break
        case "forwardFailed":
            if (phoneStreams.state(phoneOf(devSerial)) !== StreamState.IDLE) {
                problem(devSerial, "forwardFailed", Registry.firstLine(errorOutput, output))
                stopStream(devSerial)
            }
            break
        case "connectFailed":
            if (!retryWifiConnect(output))
                problem(devSerial, "connectFailed", Registry.firstLine(errorOutput, output))
            break
        case "other":
            if (type === Registry.TaskType.CONNECT_WIFI)
                Registry.connectAnswer(wifiWaits, Registry.connectAddress(output), true, Date.now())
            break
        }
    }

    // Said once per new error; the polls go on and a good list clears it.
    function devicesFailed(line) {
        if (adbMissing)
            return
        var text = line !== "" ? line : "adb devices"
        if (text === adbError)
            return
        adbError = text
        problem("", "devicesFailed", text)
    }

    function applyDeviceList(entries) {
        if (entries === null)
            return
        var before = deviceInfoList.slice()
        var result = Registry.reconcile(deviceInfoList, entries)
        keepAway(before)
        // What was kept per serial goes with the phone: a phone that comes back starts afresh.
        forgetUnlisted(staging)
        forgetUnlisted(pendingWifi)
        result.stateChanges.forEach(function (c) { deviceStateChange(c.serial, c.state) })
        var haveServer = haveServerFile()
        result.ready.forEach(function (serial) { newDeviceTask(serial, haveServer) })
        if (result.changed)
            deviceConnectionChange()
        console.log("current deviceInfoList: " + JSON.stringify(deviceInfoList))
        followStreams()
    }

    // Named records that this poll dropped while their phone's stream was on become away.
    function keepAway(before) {
        before.forEach(function (r) {
            if (record(r.deviceSerial) || r.deviceName === "" || phoneStreams.state(r.realSerial) === StreamState.IDLE)
                return
            awayRecords = awayRecords.filter(function (a) { return a.realSerial !== r.realSerial })
            r.deviceState = "away"
            awayRecords = awayRecords.concat([r])
        })
    }

    // Away records whose stream has ended or whose phone is back and named go.
    function pruneAway() {
        var kept = awayRecords.filter(function (a) {
            return phoneStreams.state(a.realSerial) !== StreamState.IDLE && !deviceInfoList.some(function (r) {
                return r.realSerial === a.realSerial && r.deviceName !== ""
            })
        })
        if (kept.length === awayRecords.length)
            return
        awayRecords = kept
        deviceConnectionChange()
    }

    // Tells phoneStreams which phones this poll found: streams over a connection that went
    // lose their phone, and a named phone whose stream waits for it resumes.
    function followStreams() {
        var ready = deviceInfoList.filter(function (r) { return r.deviceState === DeviceState.DEVICE })
        phoneStreams.connectionsListed(ready.map(function (r) { return r.deviceSerial }))
        var seen = {}
        ready.forEach(function (r) {
            if (r.deviceName === "" || seen[r.realSerial])
                return
            seen[r.realSerial] = true
            phoneStreams.listed(r.realSerial, r.deviceSerial)
        })
    }

    // The phone's own serial behind a connection; the serial itself while it is unknown.
    function phoneOf(serial) {
        var r = record(serial)
        return r ? r.realSerial : serial
    }

    function forgetUnlisted(table) {
        Object.keys(table).forEach(function (serial) {
            if (!record(serial))
                delete table[serial]
        })
    }

    function newDeviceTask(serial, haveServer) {
        staging[serial] = haveServer ? "pending" : "failed"
        Launch.prepareDevice(env, serial, serverLocalPath, haveServer)
    }

    function applyAddress(devSerial, ip) {
        if (ip === "") {
            console.log("ip not find, connect to wifi?")
        } else {
            console.log("getDevice ip:" + ip + " " + devSerial)
            var r = record(devSerial)
            if (r)
                r.deviceIP = ip
        }
        getDeviceIPDone(devSerial, ip)
        var action = Registry.takeWifiRequest(pendingWifi, devSerial, ip)
        if (action === "")
            return
        console.log("get device wifi ip: " + devSerial + " " + ip)
        if (action === "noAddress") {
            problem(devSerial, "noWifiAddress", "")
            return
        }
        adbProcess.restartADBDOnWifi(nextId(), Registry.TaskType.TCPIP, devSerial, 5555)
        wifiWaits[ip + ":5555"] = { serial: devSerial, since: Date.now() }
        adbProcess.connectWifiDevice(nextId(), Registry.TaskType.CONNECT_WIFI, ip, 5555)
    }

    Component {
        id: wifiRetryTimer
        Timer { interval: Registry.WIFI_RETRY_MS }
    }

    // A refused connect while the phone's adb restarts: say so and try again shortly. False
    // when the time for it is over (or the connect was not a switch's).
    function retryWifiConnect(output) {
        var address = Registry.connectAddress(output)
        var wait = wifiWaits[address]
        var answer = Registry.connectAnswer(wifiWaits, address, false, Date.now())
        if (answer !== "retry")
            return false
        console.log("Wi-Fi connect refused, the phone's adb restarts; again in a moment: " + address)
        problem(wait.serial, "wifiWaiting", "")
        var retry = wifiRetryTimer.createObject(registry)
        retry.triggered.connect(function () {
            retry.destroy()
            var parts = address.split(":")
            adbProcess.connectWifiDevice(nextId(), Registry.TaskType.CONNECT_WIFI, parts[0], parseInt(parts[1], 10))
        })
        retry.start()
        return true
    }

    // Start pressed on `serial`'s row. False, with a problem signalled, when it cannot start.
    function startStream(serial) {
        var r = record(serial)
        if (!r || phoneStreams.state(r.realSerial) !== StreamState.IDLE)
            return false
        if (!canLaunch(r))
            return false
        if (Launch.freePoolIndex(env.pool) < 0) {
            problem(serial, "poolBusy", "")
            return false
        }
        phoneStreams.start(r.realSerial, serial)
        return phoneStreams.state(r.realSerial) !== StreamState.IDLE
    }

    // Whether a capture server can start on the phone now; otherwise the problem is signalled.
    function canLaunch(r) {
        var serial = r.deviceSerial
        if (r.deviceState !== DeviceState.DEVICE) {
            problem(serial, "unauthorized", "")
            return false
        }
        // Without the server file no picture can ever come: say so rather than start a relay.
        if (!haveServerFile()) {
            problem(serial, "serverMissing", serverFile.folders().join(" " + qsTr("or") + " "))
            return false
        }
        // Until its name reply the phone's own serial, which keeps its code, is not known.
        if (staging[serial] !== "done" || r.deviceName === "") {
            if (staging[serial] !== "pending" && staging[serial] !== "done") {
                staging[serial] = "pending"
                Launch.stageServer(env, serial, serverLocalPath)
            }
            problem(serial, "staging", "")
            return false
        }
        return true
    }

    // phoneStreams has started the relay of `phone` on `adbSerial`: the tunnel and the server,
    // with sound when the relay expects it (`audio`).
    function launch(phone, adbSerial, devicePort, scid, sound) {
        var r = record(adbSerial)
        if (!r || !canLaunch(r)) {
            phoneStreams.stop(phone)
            return
        }
        // Another file is still used, but the user hears why streaming may fail.
        if (!serverFile.knownRelease)
            problem(adbSerial, "serverUnknown", serverLocalPath)
        var configText = deviceConfig.getUserBootConfigQml()
        console.log("Loading General Setting Config : " + configText)
        var settings = Registry.streamSettings(configText)
        if (!settings.valid)
            console.log("General Setting is Not a valid Json String")
        r.forwardPort = devicePort
        r.flvServerPort = phoneStreams.listenPort(phone)
        r.scid = scid
        var result = Launch.launchServer(env, adbSerial, devicePort, scid, settings, sound)
        if (!result.ok) {
            phoneStreams.stop(phone)
            problem(adbSerial, result.error, "")
            return
        }
        console.log("Run server on device :" + settings.resolution + " " + settings.bitrate)
    }

    // Stops the stream of the phone on `serial`, whether or not the connection is still listed.
    function stopStream(serial) {
        phoneStreams.stop(phoneOf(serial))
    }

    function serverExited(serial, scid, errorOutput, output) {
        serverErrors[serial] = Registry.firstLine(errorOutput, output)
        phoneStreams.serverExited(serial, scid)
    }

    function streamProblem(serial, kind) {
        switch (kind) {
        case StreamState.NO_VIDEO:
            problem(serial, "noVideo", "")
            break
        case StreamState.PHONE_ENDED:
            problem(serial, "phoneEnded", "")
            break
        case StreamState.BROADCASTER_LEFT:
            problem(serial, "broadcasterLeft", "")
            break
        case StreamState.SOUND_FAILED:
            problem(serial, "soundFailed", "")
            break
        case StreamState.SERVER_EXITED:
            problem(serial, "serverExited", serverErrors[serial] || "")
            break
        case StreamState.NO_PORT:
            problem(serial, "noPort", "")
            break
        case StreamState.CODE_CHANGED:
            problem(serial, "codeChanged", phoneStreams.code(phoneOf(serial)))
            break
        }
    }

    function switchToWifi(serial) {
        pendingWifi[serial] = true
        adbProcess.getDeviceIP(nextId(), Registry.TaskType.DEVICE_IP, serial)
    }

    function switchToUsb(serial) {
        adbProcess.restartADBDOnUSB(nextId(), Registry.TaskType.USB, serial)
        // adb would keep the network connection as "offline" and keep reconnecting to it.
        adbProcess.disconnectWifiDevice(nextId(), Registry.TaskType.DISCONNECT_WIFI, serial)
    }
}
