.pragma library
// The device registry's bookkeeping: device records, reconciliation with adb's device list,
// which kind of task result a reply is, and how name and address replies change the
// records. No adb, timer or window here; DeviceRegistry.qml does the I/O around it.
// A record's deviceState is a DeviceState value (adb's listing state, typed).
.import DeviceState 1.0 as Adb

// Task types the front end gives its adb tasks; a result carries its type back.
var TaskType = {
    DEVICES: 0,
    PUSH: 10,
    DEVICE_NAME: 12,
    FORWARD: 50,
    FORWARD_REMOVE: 55,
    DEVICE_IP: 61,
    TCPIP: 62,
    CONNECT_WIFI: 63,
    USB: 67,
    DISCONNECT_WIFI: 68,
    SHELL_COPY: 81,
    RUN_SERVER: 222
}

// Id of every capture-server run; the pool item, not the id, tells them apart.
var SERVER_TASK_ID = 99

function newRecord(serial, state) {
    return {
        realSerial: serial,
        deviceSerial: serial,
        deviceState: state,
        deviceName: "",
        flvServerPort: "",
        forwardPort: "",
        deviceIP: "",
        androidVersion: "",
        connectType: serial.indexOf(":") >= 0 ? "WiFi" : "USB",
        scid: ""
    }
}

function indexOfDeviceInfoListBySerial(devInfoList, serial) {
    for (var i = 0; i < devInfoList.length; ++i) {
        if (devInfoList[i].deviceSerial === serial)
            return i
    }
    return -1
}

function recordBySerial(devInfoList, serial) {
    var i = indexOfDeviceInfoListBySerial(devInfoList, serial)
    return i < 0 ? null : devInfoList[i]
}

// Brings `list` (changed in place) in step with adb's entries [{serial, state}].
// Returns {changed, ready, stateChanges}: changed when records came or went; ready the
// serials to prepare for streaming, in entry order: new ones listed as DEVICE and
// those whose state has just become DEVICE (a phone whose user has accepted this
// computer's key must be prepared too, or it could never stream until replugged);
// stateChanges [{serial, state}] for records whose listed state changed.
function reconcile(list, entries) {
    var result = { changed: false, ready: [], stateChanges: [] }
    // adb keeps a network connection that went away listed as offline while it tries to
    // reconnect: that phone has left, it gets no row. A USB phone listed offline keeps its.
    entries = entries.filter(function (e) {
        return !(e.state === Adb.DeviceState.OFFLINE && e.serial.indexOf(":") >= 0)
    })
    var listed = {}
    entries.forEach(function (e) { listed[e.serial] = true })
    for (var i = list.length - 1; i >= 0; --i) {
        if (!listed.hasOwnProperty(list[i].deviceSerial)) {
            list.splice(i, 1)
            result.changed = true
        }
    }
    entries.forEach(function (e) {
        var record = recordBySerial(list, e.serial)
        if (record) {
            if (record.deviceState !== e.state) {
                record.deviceState = e.state
                result.stateChanges.push({ serial: e.serial, state: e.state })
                if (e.state === Adb.DeviceState.DEVICE)
                    result.ready.push(e.serial)
            }
            return
        }
        list.push(newRecord(e.serial, e.state))
        if (e.state === Adb.DeviceState.DEVICE)
            result.ready.push(e.serial)
        result.changed = true
    })
    return result
}

// The device-list JSON of the adb layer as entries; null when it does not parse.
function parseDeviceList(json) {
    try {
        var parsed = JSON.parse(json)
        return Array.isArray(parsed.deviceList) ? parsed.deviceList : null
    } catch (e) {
        return null
    }
}

// What a finished task's output is, by its text first and then by its type: "devices",
// "name", "pushed", "pushFailed", "address", "forwardFailed", "connectFailed",
// "devicesFailed" (a device list run that gave no list) or "other".
function resultKind(type, output, errorOutput) {
    if (output.indexOf("List of devices attached") >= 0)
        return "devices"
    if (type === TaskType.DEVICES)
        return "devicesFailed"
    if (output.indexOf("ro.product.model") > 0)
        return "name"
    if (isPushReport(output))
        return "pushed"
    if (type === TaskType.PUSH)
        return "pushFailed"
    if (type === TaskType.DEVICE_IP)
        return "address"
    if (type === TaskType.FORWARD && /error/i.test(errorOutput || ""))
        return "forwardFailed"
    // "connected to …" and "already connected to …" are the two good answers.
    if (type === TaskType.CONNECT_WIFI && !/connected to/.test(output))
        return "connectFailed"
    return "other"
}

// adb's report of a finished push: "… file pushed." from older versions, "1 file pushed,
// 0 skipped." (with a speed in between on some) from newer ones.
function isPushReport(output) {
    return /\bfiles? pushed[.,]/.test(output)
}

// The first non-empty line of a process's error text, else of its output; "" without either.
function firstLine(errorOutput, output) {
    var texts = [errorOutput || "", output || ""]
    for (var t = 0; t < texts.length; ++t) {
        var lines = texts[t].split(/\r?\n/)
        for (var i = 0; i < lines.length; ++i) {
            var line = lines[i].trim()
            if (line.length > 0)
                return line
        }
    }
    return ""
}

// Applies a name reply that ran on `devSerial`. The answering record gets the model and
// the phone's own serial; the version goes to every record of that phone (the answering
// one and any other connection whose own serial is the same). Returns the events to
// signal: {name: {devSerial, serial, name} | null, version: {serial, version} | null}.
function applyNameReply(list, devSerial, json) {
    var events = { name: null, version: null }
    var reply
    try {
        reply = JSON.parse(json)
    } catch (e) {
        return events
    }
    var serial = reply.serial || ""
    var name = reply.deviceName || ""
    var version = reply.android || ""
    if (serial !== "" && name !== "") {
        var record = recordBySerial(list, devSerial)
        if (record) {
            record.deviceName = name
            record.realSerial = serial
        }
        events.name = { devSerial: devSerial, serial: serial, name: name }
    }
    if (serial !== "" && version !== "") {
        list.forEach(function (r) {
            if (r.deviceSerial === devSerial || r.realSerial === serial || r.deviceSerial === serial)
                r.androidVersion = version
        })
        events.version = { serial: serial, version: version }
    }
    return events
}

// Whether some network connection belongs to the same phone as the record `serial`.
// Phones are matched by their own serial, which a USB record learns from its name reply
// (an emulator-style adb serial differs from the phone's own).
function hasWifiDevice(list, serial) {
    var record = recordBySerial(list, serial)
    if (!record)
        return false
    var own = record.realSerial
    return list.some(function (r) {
        return r !== record && r.connectType === "WiFi" && r.realSerial !== ""
                && (r.realSerial === own || r.realSerial === serial)
    })
}

// An address reply for `serial` while switches to Wi-Fi are pending (serial → true): each
// phone's own request is answered, whichever order the replies come in. Returns "switch"
// (the address is there), "noAddress", or "" when no switch was asked for this phone.
function takeWifiRequest(pending, serial, ip) {
    if (!pending[serial])
        return ""
    delete pending[serial]
    return ip === "" ? "noAddress" : "switch"
}

// After "adb tcpip" the phone's adb service restarts before it listens on the network, so a
// connect is refused for a moment: it is tried again until WIFI_CONNECT_WINDOW_MS has passed
// since the switch. `waits`: address ("ip:port") → {serial, since}. Returns what to do with a
// connect answer for that address: "" (not ours or connected: forgotten), "retry" or "giveUp"
// (forgotten).
var WIFI_CONNECT_WINDOW_MS = 10000
var WIFI_RETRY_MS = 1000

function connectAnswer(waits, address, connected, now) {
    var wait = waits[address]
    if (!wait)
        return ""
    if (connected) {
        delete waits[address]
        return ""
    }
    if (now - wait.since + WIFI_RETRY_MS <= WIFI_CONNECT_WINDOW_MS)
        return "retry"
    delete waits[address]
    return "giveUp"
}

// The "ip:port" an "adb connect" answer names, "" when none.
function connectAddress(output) {
    var found = /(\d+\.\d+\.\d+\.\d+:\d+)/.exec(output || "")
    return found ? found[1] : ""
}

// Boot configuration text to the Start action's values. The resolution list and its
// clamping follow the settings dialog's six entries; fps 0 or missing means 60.
var RESOLUTIONS = [640, 720, 1080, 1280, 1920, 0]

function streamSettings(configText) {
    var settings = { resolution: 1080, bitrate: 16000000, fps: 60, valid: false }
    var config
    try {
        config = JSON.parse(configText)
    } catch (e) {
        return settings
    }
    if (config === null || typeof config !== "object")
        return settings
    settings.valid = true
    var bitrate = parseInt(config.bitRate, 10)
    if (!isNaN(bitrate) && bitrate > 0)
        settings.bitrate = bitrate
    var index = parseInt(config.maxSizeIndex, 10)
    if (isNaN(index))
        index = 0
    index = Math.max(0, Math.min(RESOLUTIONS.length - 1, index))
    settings.resolution = RESOLUTIONS[index]
    var fps = parseInt(config.maxFps, 10)
    settings.fps = isNaN(fps) || fps <= 0 ? 60 : fps
    return settings
}
