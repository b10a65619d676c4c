import QtQuick 2.14
import QtTest 1.14
import "../../manager/launch.js" as Launch
import "../../manager/registry.js" as Registry

// The start and stop steps against a recorder standing in for adb, the relay facade and
// the pool; what they do with the real ones is the end-to-end test's part.
TestCase {
    name: "Launch"

    // A recorder env: every outside call lands in `calls` as one text, in order.
    function makeEnv(randoms, busyPorts, poolBusy) {
        var env = { calls: [], logs: [], id: 100 }
        var draws = randoms.slice()
        var record = function (text) { env.calls.push(text) }
        env.nextId = function () { return env.id++ }
        // The draws in turn; the last one repeats.
        env.random = function () { return draws.length > 1 ? draws.shift() : draws[0] }
        env.scid = function (n) { return ("0000000" + n.toString(16)).slice(-8) }
        env.portFree = function (p) { return busyPorts.indexOf(p) < 0 }
        env.log = function (text) { env.logs.push(text) }
        env.adb = {
            push: function (id, type, serial, local, remote) { record(["push", id, type, serial, local, remote].join(" ")) },
            shellCopy: function (id, type, serial, src, dst) { record(["cp", id, type, serial, src, dst].join(" ")) },
            getDeviceName: function (id, type, serial) { record(["name", id, type, serial].join(" ")) },
            forward: function (id, type, serial, port, socket) { record(["forward", id, type, serial, port, socket].join(" ")) },
            forwardRemove: function (id, type, serial, port) { record(["unforward", id, type, serial, port].join(" ")) }
        }
        env.flv = {
            flvServerStart: function (serial, fport, lport) { record(["relay", serial, fport, lport].join(" ")) },
            flvServerStop: function (serial) { record("stop " + serial) }
        }
        env.pool = (poolBusy || [false, false, false, false]).map(function (busy, index) {
            return {
                isBusy: busy,
                runServerOnDevice: function (id, type, serial, path, res, bitrate, scid, fps) {
                    this.isBusy = true
                    record(["server" + index, id, type, serial, path, res, bitrate, scid, fps].join(" "))
                }
            }
        })
        return env
    }

    function test_getRandom_data() {
        return [
            { tag: "lowest", num: undefined, random: 0, r: 1 },
            { tag: "highest", num: undefined, random: 0.9999999, r: 201 },
            { tag: "half goes up", num: 200, random: 0.0025, r: 2 },
            { tag: "below half goes down", num: 200, random: 0.0024, r: 1 },
            { tag: "scid range top", num: 20000, random: 0.9999999, r: 20001 }
        ]
    }

    function test_getRandom(data) {
        compare(Launch.getRandom(data.num, function () { return data.random }), data.r)
    }

    function test_drawOffset_data() {
        // random 0.2 draws 41, 0.205 draws 42, 0.21 draws 43
        return [
            { tag: "first draw free", randoms: [0.205], used: [], busy: [], r: 42 },
            { tag: "listen port of another stream", randoms: [0.205, 0.21], used: [55042, 57042], busy: [], r: 43 },
            { tag: "device port held by another program", randoms: [0.2, 0.205], used: [], busy: [55041], r: 42 },
            { tag: "listen port held by another program", randoms: [0.2, 0.21], used: [], busy: [57041], r: 43 },
            { tag: "nothing free", randoms: [0.205], used: [55042], busy: [], r: -1 }
        ]
    }

    function test_drawOffset(data) {
        compare(Launch.drawOffset(makeEnv(data.randoms, data.busy), data.used), data.r)
    }

    function test_prepareDevice() {
        var env = makeEnv([0], [])
        Launch.prepareDevice(env, "A", "/opt/tavimo/scrcpy-server", true)
        Launch.prepareDevice(env, "B", "/opt/tavimo/scrcpy-server", false)
        compare(env.calls, [
            "push 100 10 A /opt/tavimo/scrcpy-server /data/local/tmp/tavimo_src.jar",
            "cp 101 81 A /data/local/tmp/tavimo_src.jar /data/local/tmp/tavimo.jar",
            "name 102 12 A",
            "name 103 12 B"
        ])
    }

    function test_setupDeviceServer() {
        // offset 42, then scid n = getRandom(20000) + 1 = 20001 + 1 = 20002 = 0x4e22
        var env = makeEnv([0.205, 0.9999999], [])
        var record = Registry.newRecord("emulator-5554", "device")
        var portShownAtStart = -1
        var relayStart = env.flv.flvServerStart
        env.flv.flvServerStart = function (serial, fport, lport) {
            portShownAtStart = record.flvServerPort
            relayStart(serial, fport, lport)
        }
        var result = Launch.setupDeviceServer(env, record, { resolution: 1080, bitrate: 16000000, fps: 60 }, [])
        verify(result.ok)
        compare(result.poolIndex, 0)
        compare(result.scid, "00004e22")
        compare(env.calls, [
            "relay emulator-5554 57042 55042",
            "forward 100 50 emulator-5554 55042 scrcpy_00004e22",
            "server0 99 222 emulator-5554 /data/local/tmp/tavimo.jar 1080 16000000 00004e22 60"
        ])
        compare(portShownAtStart, 57042, "the relay's start report must find the listen port in the record")
        compare([record.forwardPort, record.flvServerPort, record.scid], [55042, 57042, "00004e22"])
        compare(env.logs.slice(0, 4), ["Step 1: push scrcpy to device", "Step 2: adb forword",
                                       "Step 3: exec scrcpy on device", "Step 4: connect scrcpy"])
        compare(env.logs[4], "Do run server on device emulator-5554 OK")
    }

    function test_pool_data() {
        return [
            { tag: "first free item", busy: [true, false, false, true], index: 1 },
            { tag: "last item", busy: [true, true, true, false], index: 3 },
            { tag: "all four busy", busy: [true, true, true, true], index: -1 }
        ]
    }

    function test_pool(data) {
        var env = makeEnv([0.205], [], data.busy)
        var record = Registry.newRecord("A", "device")
        var result = Launch.setupDeviceServer(env, record, { resolution: 720, bitrate: 8000000, fps: 30 }, [])
        compare(result.ok, data.index >= 0)
        if (data.index < 0) {
            // Nothing is set up for a stream that can get no server.
            compare(result.error, "poolBusy")
            compare(env.calls, [])
            compare(env.logs[env.logs.length - 1], "Do run server on device A Fail")
            compare(record.flvServerPort, "")
        } else {
            compare(result.poolIndex, data.index)
            verify(env.pool[data.index].isBusy)
            compare(env.calls[2].split(" ")[0], "server" + data.index)
        }
    }

    function test_fifthStartRefused() {
        // Offset and socket-id draws alternate: offsets 2, 4, 6, 8 for the four that start.
        var env = makeEnv([0.005, 0.5, 0.015, 0.5, 0.025, 0.5, 0.035, 0.5, 0.045], [])
        var serials = ["A", "B", "C", "D", "E"]
        var used = []
        var results = serials.map(function (serial) {
            var record = Registry.newRecord(serial, "device")
            var result = Launch.setupDeviceServer(env, record, { resolution: 720, bitrate: 8000000, fps: 30 }, used)
            if (result.ok)
                used.push(record.forwardPort, record.flvServerPort)
            return result.ok ? result.poolIndex : result.error
        })
        compare(results, [0, 1, 2, 3, "poolBusy"])
        // Four streams on four different port pairs.
        compare(used.length, 8)
        compare(used.filter(function (p, i) { return used.indexOf(p) === i }).length, 8)
    }

    function test_noPort() {
        var env = makeEnv([0.205], [55042])
        var record = Registry.newRecord("A", "device")
        var result = Launch.setupDeviceServer(env, record, { resolution: 720, bitrate: 8000000, fps: 30 }, [])
        compare(result.error, "noPort")
        compare(env.calls, [])
        verify(!env.pool[0].isBusy)
    }

    function test_teardown_data() {
        return [
            { tag: "stop", stopRelay: true, calls: ["stop A", "unforward 100 55 A 55042",
                                                     "cp 101 81 A /data/local/tmp/tavimo_src.jar /data/local/tmp/tavimo.jar"] },
            { tag: "relay ended by itself", stopRelay: false, calls: ["unforward 100 55 A 55042",
                                                     "cp 101 81 A /data/local/tmp/tavimo_src.jar /data/local/tmp/tavimo.jar"] }
        ]
    }

    function test_teardown(data) {
        var env = makeEnv([0], [])
        var record = Registry.newRecord("A", "device")
        record.forwardPort = 55042
        Launch.teardown(env, record, data.stopRelay)
        compare(env.calls, data.calls)
    }
}
