import QtQuick 2.14
import QtTest 1.14
import DeviceState 1.0
import "../../manager/registry.js" as Registry

TestCase {
    name: "Registry"

    function records(pairs) {
        return pairs.map(function (p) { return Registry.newRecord(p[0], p[1]) })
    }

    function entries(pairs) {
        return pairs.map(function (p) { return { serial: p[0], state: p[1] } })
    }

    function test_reconcile_data() {
        var D = DeviceState.DEVICE, U = DeviceState.UNAUTHORIZED, N = DeviceState.NO_PERMISSIONS
        return [
            { tag: "same serials and states", before: [["A", D], ["B", U]],
              listed: [["A", D], ["B", U]],
              changed: false, ready: [], stateChanges: [], after: ["A", "B"] },
            { tag: "new phone is prepared", before: [],
              listed: [["A", D]], changed: true, ready: ["A"], stateChanges: [], after: ["A"] },
            { tag: "unauthorized gets a record but no preparation", before: [],
              listed: [["A", U]], changed: true, ready: [], stateChanges: [], after: ["A"] },
            { tag: "accepting the key prepares the phone", before: [["A", U]],
              listed: [["A", D]], changed: false, ready: ["A"],
              stateChanges: ["A=" + D], after: ["A"] },
            { tag: "a ready phone turning unauthorized is no new phone", before: [["A", D]],
              listed: [["A", U]], changed: false, ready: [],
              stateChanges: ["A=" + U], after: ["A"] },
            { tag: "no permissions, offline and recovery get records but no preparation", before: [],
              listed: [["A", N], ["B", DeviceState.OFFLINE], ["C", DeviceState.RECOVERY]], changed: true,
              ready: [], stateChanges: [], after: ["A", "B", "C"] },
            { tag: "a phone that gets its permission is prepared", before: [["A", N]],
              listed: [["A", D]], changed: false, ready: ["A"], stateChanges: ["A=" + D], after: ["A"] },
            { tag: "a network connection gone offline leaves", before: [["A", D], ["10.0.0.7:5555", D]],
              listed: [["A", D], ["10.0.0.7:5555", DeviceState.OFFLINE]], changed: true, ready: [],
              stateChanges: [], after: ["A"] },
            { tag: "offline to unauthorized", before: [["A", DeviceState.OFFLINE]],
              listed: [["A", U]], changed: false, ready: [], stateChanges: ["A=" + U], after: ["A"] },
            { tag: "two unplugged at once", before: [["A", D], ["B", D], ["C", D]],
              listed: [["B", D]], changed: true, ready: [], stateChanges: [], after: ["B"] },
            { tag: "one goes, one comes", before: [["A", D]],
              listed: [["B", D], ["10.0.0.7:5555", D]], changed: true,
              ready: ["B", "10.0.0.7:5555"], stateChanges: [], after: ["B", "10.0.0.7:5555"] },
            { tag: "empty list", before: [["A", D]], listed: [], changed: true, ready: [],
              stateChanges: [], after: [] }
        ]
    }

    function test_reconcile(data) {
        var list = records(data.before)
        var result = Registry.reconcile(list, entries(data.listed))
        compare(result.changed, data.changed)
        compare(result.ready, data.ready)
        compare(result.stateChanges.map(function (c) { return c.serial + "=" + c.state }), data.stateChanges)
        compare(list.map(function (r) { return r.deviceSerial }), data.after)
        list.forEach(function (r, i) { compare(r.deviceState, data.listed[i][1]) })
    }

    function test_newRecord_data() {
        return [
            { tag: "usb", serial: "b0490d74", type: "USB" },
            { tag: "network", serial: "192.168.1.7:5555", type: "WiFi" },
            { tag: "emulator", serial: "emulator-5554", type: "USB" }
        ]
    }

    function test_newRecord(data) {
        var r = Registry.newRecord(data.serial, "device")
        compare(Object.keys(r), ["realSerial", "deviceSerial", "deviceState", "deviceName", "flvServerPort",
                                 "forwardPort", "deviceIP", "androidVersion", "connectType", "scid"])
        compare(r.connectType, data.type)
        compare(r.realSerial, data.serial)
        compare(r.deviceName, "")
    }

    function test_indexOf() {
        var list = records([["A", "device"], ["B", "device"]])
        compare(Registry.indexOfDeviceInfoListBySerial(list, "B"), 1)
        compare(Registry.indexOfDeviceInfoListBySerial(list, "b"), -1)
        compare(Registry.indexOfDeviceInfoListBySerial([], "A"), -1)
    }

    function test_parseDeviceList() {
        compare(Registry.parseDeviceList('{"deviceList":[{"serial":"A","state":2,"detail":"no permissions"}]}'),
                [{ serial: "A", state: DeviceState.NO_PERMISSIONS, detail: "no permissions" }])
        compare(Registry.parseDeviceList('{"deviceList":[]}'), [])
        compare(Registry.parseDeviceList("{"), null)
        compare(Registry.parseDeviceList('{"other":1}'), null)
    }

    function test_resultKind_data() {
        var T = Registry.TaskType
        return [
            { tag: "device list", type: T.DEVICES, out: "List of devices attached\nA\tdevice", err: "", kind: "devices" },
            { tag: "empty device list", type: T.DEVICES, out: "List of devices attached", err: "", kind: "devices" },
            { tag: "adb server does not start", type: T.DEVICES, out: "",
              err: "* daemon not running; starting now at tcp:5037\nerror: cannot connect to daemon", kind: "devicesFailed" },
            { tag: "device list run ended at its limit", type: T.DEVICES, out: "",
              err: "adb did not finish within 20 s: devices", kind: "devicesFailed" },
            { tag: "property listing", type: T.DEVICE_NAME, out: "[ro.product.model]: [Pixel 7]", err: "", kind: "name" },
            { tag: "older adb push", type: T.PUSH, out: "[100%] /data/local/tmp/x: 1 file pushed.", err: "", kind: "pushed" },
            { tag: "Debian adb push", type: T.PUSH,
              out: "scrcpy-server: 1 file pushed, 0 skipped. 61.2 MB/s (90980 bytes in 0.001s)", err: "", kind: "pushed" },
            { tag: "several files pushed", type: T.PUSH, out: "2 files pushed, 0 skipped.", err: "", kind: "pushed" },
            { tag: "failed push", type: T.PUSH, out: "",
              err: "adb: error: cannot stat 'scrcpy-server': No such file or directory", kind: "pushFailed" },
            { tag: "address query", type: T.DEVICE_IP, out: "wlan0 Link encap:Ethernet", err: "", kind: "address" },
            { tag: "address query without output", type: T.DEVICE_IP, out: "", err: "", kind: "address" },
            { tag: "failed forward", type: T.FORWARD, out: "",
              err: "adb: error: cannot bind listener: Address already in use", kind: "forwardFailed" },
            { tag: "forward", type: T.FORWARD, out: "", err: "", kind: "other" },
            { tag: "copy", type: T.SHELL_COPY, out: "", err: "", kind: "other" },
            { tag: "network connection made", type: T.CONNECT_WIFI, out: "connected to 127.0.0.2:5555", err: "", kind: "other" },
            { tag: "network connection already there", type: T.CONNECT_WIFI, out: "already connected to 127.0.0.2:5555",
              err: "", kind: "other" },
            { tag: "network connection failed", type: T.CONNECT_WIFI,
              out: "failed to connect to '127.0.0.2:5555': Connection refused", err: "", kind: "connectFailed" }
        ]
    }

    function test_connectAnswer_data() {
        var W = Registry.WIFI_CONNECT_WINDOW_MS
        return [
            { tag: "refused at once: again", since: 0, now: 100, connected: false, answer: "retry", kept: true },
            { tag: "refused near the end: again", since: 0, now: W - Registry.WIFI_RETRY_MS, connected: false,
              answer: "retry", kept: true },
            { tag: "refused after the window: given up", since: 0, now: W - Registry.WIFI_RETRY_MS + 1,
              connected: false, answer: "giveUp", kept: false },
            { tag: "connected: done", since: 0, now: 3000, connected: true, answer: "", kept: false },
            { tag: "not a switch's connect", since: -1, now: 100, connected: false, answer: "", kept: false }
        ]
    }

    function test_connectAnswer(data) {
        var waits = {}
        if (data.since >= 0)
            waits["127.0.0.2:5555"] = { serial: "A", since: data.since }
        compare(Registry.connectAnswer(waits, "127.0.0.2:5555", data.connected, data.now), data.answer)
        compare(waits.hasOwnProperty("127.0.0.2:5555"), data.kept)
    }

    function test_connectAddress() {
        compare(Registry.connectAddress("failed to connect to '127.0.0.2:5555': Connection refused"), "127.0.0.2:5555")
        compare(Registry.connectAddress("connected to 10.0.0.7:5555"), "10.0.0.7:5555")
        compare(Registry.connectAddress("error: no devices"), "")
    }

    function test_resultKind(data) {
        compare(Registry.resultKind(data.type, data.out, data.err), data.kind)
    }

    function test_firstLine_data() {
        return [
            { tag: "error text first", err: "\n  Exception in thread main\nat x", out: "out", line: "Exception in thread main" },
            { tag: "output when no error text", err: " \n", out: "\r\nAborted\r\n", line: "Aborted" },
            { tag: "nothing", err: "", out: "", line: "" }
        ]
    }

    function test_firstLine(data) {
        compare(Registry.firstLine(data.err, data.out), data.line)
    }

    function reply(model, serial, sdkVersion) {
        return JSON.stringify({ deviceName: model, serial: serial, android: sdkVersion })
    }

    function test_nameReply_data() {
        return [
            { tag: "usb phone", list: [["b0490d74", "device"]], dev: "b0490d74",
              reply: reply("MI 9 SE", "b0490d74", "11"),
              names: { "b0490d74": "MI 9 SE" }, versions: { "b0490d74": "11" },
              nameEvent: "b0490d74/b0490d74/MI 9 SE", versionEvent: "b0490d74/11" },
            { tag: "emulator serial differs from the phone's own", list: [["emulator-5554", "device"]],
              dev: "emulator-5554", reply: reply("Pixel 7", "TAVSIM000001", "13"),
              names: { "emulator-5554": "Pixel 7" }, versions: { "emulator-5554": "13" },
              nameEvent: "emulator-5554/TAVSIM000001/Pixel 7", versionEvent: "TAVSIM000001/13" },
            { tag: "network connection of a usb phone", list: [["b0490d74", "device"], ["10.0.0.7:5555", "device"]],
              dev: "10.0.0.7:5555", reply: reply("MI 9 SE", "b0490d74", "12"),
              names: { "b0490d74": "", "10.0.0.7:5555": "MI 9 SE" },
              versions: { "b0490d74": "12", "10.0.0.7:5555": "12" },
              nameEvent: "10.0.0.7:5555/b0490d74/MI 9 SE", versionEvent: "b0490d74/12" },
            { tag: "version too new for the table", list: [["A", "device"]], dev: "A",
              reply: reply("Next", "A", ""), names: { "A": "Next" }, versions: { "A": "" },
              nameEvent: "A/A/Next", versionEvent: "" },
            { tag: "incomplete listing", list: [["A", "device"]], dev: "A",
              reply: '{"deviceName":"","serial":"","android":""}', names: { "A": "" }, versions: { "A": "" },
              nameEvent: "", versionEvent: "" },
            { tag: "not JSON", list: [["A", "device"]], dev: "A", reply: '{"deviceName":}',
              names: { "A": "" }, versions: { "A": "" }, nameEvent: "", versionEvent: "" },
            { tag: "phone no longer listed", list: [["B", "device"]], dev: "A", reply: reply("X", "A", "9"),
              names: { "B": "" }, versions: { "B": "" }, nameEvent: "A/A/X", versionEvent: "A/9" }
        ]
    }

    function test_nameReply(data) {
        var list = records(data.list)
        var events = Registry.applyNameReply(list, data.dev, data.reply)
        list.forEach(function (r) {
            compare(r.deviceName, data.names[r.deviceSerial], "name of " + r.deviceSerial)
            compare(r.androidVersion, data.versions[r.deviceSerial], "version of " + r.deviceSerial)
        })
        compare(events.name ? [events.name.devSerial, events.name.serial, events.name.name].join("/") : "",
                data.nameEvent)
        compare(events.version ? events.version.serial + "/" + events.version.version : "", data.versionEvent)
    }

    function test_hasWifiDevice_data() {
        return [
            { tag: "usb serial is the phone's own", usbOwn: "b0490d74", usb: "b0490d74", wifiOwn: "b0490d74", marked: true },
            { tag: "emulator serial, same phone", usbOwn: "TAVSIM000001", usb: "emulator-5554", wifiOwn: "TAVSIM000001", marked: true },
            { tag: "another phone", usbOwn: "b0490d74", usb: "b0490d74", wifiOwn: "c1111111", marked: false },
            { tag: "network reply not in yet", usbOwn: "b0490d74", usb: "b0490d74", wifiOwn: "", marked: false }
        ]
    }

    function test_hasWifiDevice(data) {
        var list = records([[data.usb, "device"], ["10.0.0.7:5555", "device"]])
        list[0].realSerial = data.usbOwn
        if (data.wifiOwn !== "")
            list[1].realSerial = data.wifiOwn
        compare(Registry.hasWifiDevice(list, data.usb), data.marked)
        compare(Registry.hasWifiDevice(list, "10.0.0.7:5555"), false)
        compare(Registry.hasWifiDevice(list, "missing"), false)
    }

    function test_wifiRequests() {
        // Two phones ask before either answer is in; the answers come in the other order.
        var pending = {}
        pending["A"] = true
        pending["B"] = true
        compare(Registry.takeWifiRequest(pending, "B", "10.0.0.8"), "switch")
        compare(Registry.takeWifiRequest(pending, "A", ""), "noAddress")
        // Answered once: a later reply for the same phone, or one nobody asked for, does nothing.
        compare(Registry.takeWifiRequest(pending, "A", "10.0.0.7"), "")
        compare(Registry.takeWifiRequest(pending, "C", "10.0.0.9"), "")
        compare(Object.keys(pending), [])
    }

    function test_streamSettings_data() {
        return [
            { tag: "full configuration", text: '{"bitRate":8000000,"maxSizeIndex":1,"maxFps":30}',
              resolution: 720, bitrate: 8000000, fps: 30, valid: true },
            { tag: "index above the list", text: '{"bitRate":16000000,"maxSizeIndex":9,"maxFps":60}',
              resolution: 0, bitrate: 16000000, fps: 60, valid: true },
            { tag: "negative index", text: '{"bitRate":4000000,"maxSizeIndex":-1,"maxFps":90}',
              resolution: 640, bitrate: 4000000, fps: 90, valid: true },
            { tag: "fps 0", text: '{"bitRate":4000000,"maxSizeIndex":2,"maxFps":0}',
              resolution: 1080, bitrate: 4000000, fps: 60, valid: true },
            { tag: "fps and index missing", text: '{"bitRate":4000000}',
              resolution: 640, bitrate: 4000000, fps: 60, valid: true },
            { tag: "not JSON", text: "bitRate=1", resolution: 1080, bitrate: 16000000, fps: 60, valid: false },
            { tag: "empty", text: "", resolution: 1080, bitrate: 16000000, fps: 60, valid: false }
        ]
    }

    function test_streamSettings(data) {
        var s = Registry.streamSettings(data.text)
        compare([s.resolution, s.bitrate, s.fps, s.valid], [data.resolution, data.bitrate, data.fps, data.valid])
    }
}
