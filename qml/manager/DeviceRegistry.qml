import QtQuick 2.14
import AdbProcess 1.0
import DeviceState 1.0
import "registry.js" as Registry
import "launch.js" as Launch
import "streams.js" as Streams

// The front end's picture of the connected phones and their streams. Polls adb every
// 3 s, drives the general adb queue, prepares phones that become ready, starts and stops
// streams on the pool of four capture-server runners and follows the relays' reports.
// It shows nothing itself: pages listen to its signals, and everything the user must be
// told leaves through `problem` (the page words it). GUI thread only; owns its adb runners.
Item {
    id: registry
    visible: false

    property var deviceInfoList: []
    // Per serial, what its stream is doing (streams.js); kept apart from the rows.
    property var streams: ({})
    property int adbTaskId: 100
    property bool adbMissing: false
    // adb's first error line while `adb devices` fails (adb found, but no list); "" otherwise.
    property string adbError: ""
    readonly property string serverLocalPath: serverFile.path
    // Per serial: "pending" while the jar's push is queued, "done" after it, "failed".
    property var staging: ({})
    // Serials whose address query was asked for by a switch to Wi-Fi.
    property var pendingWifi: ({})
    // Network addresses being connected after a switch to Wi-Fi (registry.js connectAnswer).
    property var wifiWaits: ({})

    signal deviceConnectionChange()
    signal deviceStateChange(string serial, int state)
    signal deviceNameChange(string devSerial, string serial, string name)
    signal androidVersionChange(string serial, string version)
    signal getDeviceIPDone(string serial, string ip)
    // The stream of `serial` changed: its row shows it anew from `streams`.
    signal streamChange(string serial)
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
            flv: flvUtils,
            pool: pool,
            nextId: nextId,
            random: Math.random,
            scid: function (n) { return utils.getScid(n) },
            portFree: function (port) { return utils.isLocalPortFree(port) },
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

            function runServerOnDevice(id, type, devSerial, path, resolution, bitrate, scidText, fps) {
                isBusy = true
                serial = devSerial
                scid = scidText
                adbProcessDeviceServer.runServerOnDevice(id, type, devSerial, path, resolution, bitrate, scidText, fps)
            }

            AdbProcess {
                id: adbProcessDeviceServer
                onAdbTaskResult: {
                    poolItem.isBusy = false
                    registry.serverExited(poolItem.serial, poolItem.scid, getErrorOut(), output)
                }
            }
        }
    }

    Connections {
        target: flvUtils
        function onFlvServerState(serial, code) {
            console.log("flvServerState: " + serial + " " + code)
            var r = registry.record(serial)
            var result = Streams.onRelayState(registry.streams, serial, code, r ? r.flvServerPort : "")
            if (result.changed)
                registry.streamChange(serial)
            if (result.problem !== "")
                registry.problem(serial, result.problem, "")
        }
        function onFlvServerFinished(serial) {
            if (Streams.onRelayFinished(registry.streams, serial) !== "ended")
                return
            var r = registry.record(serial)
            if (r)
                Launch.teardown(registry.env, r, false)
            registry.streamChange(serial)
        }
    }

    function handleResult(type, devSerial, output, errorOutput) {
        switch (Registry.resultKind(type, output, errorOutput)) {
        case "devices":
            adbError = ""
            applyDeviceList(Registry.parseDeviceList(adbProcess.getDevicesInfoFromStdOut()))
            break
        case "devicesFailed":
            devicesFailed(Registry.firstLine(errorOutput, output))
            break
        case "name": {
            var reply = adbProcess.getDeviceNameFromFromStdOut()
            console.log("get device name: " + reply)
            var events = Registry.applyNameReply(deviceInfoList, devSerial, reply)
            if (events.name)
                deviceNameChange(events.name.devSerial, events.name.serial, events.name.name)
            if (events.version)
                androidVersionChange(events.version.serial, events.version.version)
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
            if (Streams.isActive(streams, devSerial)) {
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
        var result = Registry.reconcile(deviceInfoList, entries)
        // What was kept per serial goes with the phone: a phone that comes back starts afresh.
        forgetUnlisted(staging)
        forgetUnlisted(pendingWifi)
        result.stateChanges.forEach(function (c) { deviceStateChange(c.serial, c.state) })
        var haveServer = haveServerFile()
        result.ready.forEach(function (serial) { newDeviceTask(serial, haveServer) })
        if (result.changed)
            deviceConnectionChange()
        console.log("current deviceInfoList: " + JSON.stringify(deviceInfoList))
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
        var index = indexOfDeviceInfoListBySerial(deviceInfoList, serial)
        if (index < 0 || Streams.isActive(streams, serial))
            return false
        var r = deviceInfoList[index]
        if (r.deviceState !== DeviceState.DEVICE) {
            problem(serial, "unauthorized", "")
            return false
        }
        // Without the server file no picture can ever come: say so rather than start a relay.
        if (!haveServerFile()) {
            problem(serial, "serverMissing", serverFile.folders().join(" " + qsTr("or") + " "))
            return false
        }
        if (staging[serial] !== "done") {
            if (staging[serial] !== "pending") {
                staging[serial] = "pending"
                Launch.stageServer(env, serial, serverLocalPath)
            }
            problem(serial, "staging", "")
            return false
        }
        // Another file is still used, but the user hears why streaming may fail.
        if (!serverFile.knownRelease)
            problem(serial, "serverUnknown", serverLocalPath)
        var configText = deviceConfig.getUserBootConfigQml()
        console.log("Loading General Setting Config : " + configText)
        var settings = Registry.streamSettings(configText)
        if (!settings.valid)
            console.log("General Setting is Not a valid Json String")
        setupDeviceServer(index, settings.resolution, settings.bitrate, settings.fps)
        console.log("Run server on device :" + settings.resolution + " " + settings.bitrate)
        return Streams.isActive(streams, serial)
    }

    function setupDeviceServer(index, resolution, bitrate, fps) {
        var r = deviceInfoList[index]
        var used = Streams.usedPorts(streams, deviceInfoList)
        Streams.begin(streams, r.deviceSerial)
        var result = Launch.setupDeviceServer(env, r, { resolution: resolution, bitrate: bitrate, fps: fps || 0 }, used)
        if (!result.ok) {
            Streams.cancel(streams, r.deviceSerial)
            problem(r.deviceSerial, result.error, "")
        } else {
            streams[r.deviceSerial].scid = result.scid
        }
        streamChange(r.deviceSerial)
    }

    function stopStream(serial) {
        var r = record(serial)
        if (!r || !Streams.stop(streams, serial))
            return
        Launch.teardown(env, r, true)
        streamChange(serial)
    }

    function serverExited(serial, scid, errorOutput, output) {
        if (!Streams.onServerExited(streams, serial, scid))
            return
        problem(serial, "serverExited", Registry.firstLine(errorOutput, output))
        stopStream(serial)
    }

    function switchToWifi(serial) {
        pendingWifi[serial] = true
        adbProcess.getDeviceIP(nextId(), Registry.TaskType.DEVICE_IP, serial)
    }

    function switchToUsb(serial) {
        adbProcess.restartADBDOnUSB(nextId(), Registry.TaskType.USB, serial)
    }
}
