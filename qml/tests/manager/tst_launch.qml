import QtQuick 2.14
import QtTest 1.14
import "../../manager/launch.js" as Launch

// The phone's side of a stream against a recorder standing in for adb and the pool; what
// they do with the real ones is the end-to-end test's part.
TestCase {
    name: "Launch"

    // A recorder env: every outside call lands in `calls` as one text, in order.
    function makeEnv(poolBusy) {
        var env = { calls: [], logs: [], id: 100 }
        var record = function (text) { env.calls.push(text) }
        env.nextId = function () { return env.id++ }
        env.log = function (text) { env.logs.push(text) }
        env.adb = {
            push: function (id, type, serial, local, remote) { record(["push", id, type, serial, local, remote].join(" ")) },
            shellCopy: function (id, type, serial, src, dst) { record(["cp", id, type, serial, src, dst].join(" ")) },
            getDeviceName: function (id, type, serial) { record(["name", id, type, serial].join(" ")) },
            forward: function (id, type, serial, port, socket) { record(["forward", id, type, serial, port, socket].join(" ")) },
            forwardRemove: function (id, type, serial, port) { record(["unforward", id, type, serial, port].join(" ")) }
        }
        env.pool = (poolBusy || [false, false, false, false]).map(function (busy, index) {
            return {
                isBusy: busy,
                serial: "",
                scid: "",
                runServerOnDevice: function (id, type, serial, path, res, bitrate, scid, fps, sound) {
                    this.isBusy = true
                    this.serial = serial
                    this.scid = scid
                    record(["server" + index, id, type, serial, path, res, bitrate, scid, fps, "[" + sound.join(" ") + "]"].join(" "))
                },
                endServer: function () { record("end server" + index) }
            }
        })
        return env
    }

    function test_prepareDevice() {
        var env = makeEnv()
        Launch.prepareDevice(env, "A", "/opt/tavimo/scrcpy-server", true)
        Launch.prepareDevice(env, "B", "/opt/tavimo/scrcpy-server", false)
        compare(env.calls, [
            "push 100 10 A /opt/tavimo/scrcpy-server /data/local/tmp/tavimo_src.jar",
            "cp 101 81 A /data/local/tmp/tavimo_src.jar /data/local/tmp/tavimo.jar",
            "name 102 12 A",
            "name 103 12 B"
        ])
    }

    function test_launchServer_data() {
        return [
            { tag: "picture only", sound: [], shown: "[]" },
            { tag: "picture only, no options given", sound: undefined, shown: "[]" },
            { tag: "with sound", sound: ["audio=true", "audio_codec=aac", "audio_source=playback", "audio_dup=true"],
              shown: "[audio=true audio_codec=aac audio_source=playback audio_dup=true]" }
        ]
    }

    function test_launchServer(data) {
        var env = makeEnv()
        var result = Launch.launchServer(env, "emulator-5554", 55042, "00004e22", { resolution: 1080, bitrate: 16000000, fps: 60 },
                                         data.sound)
        verify(result.ok)
        compare(result.poolIndex, 0)
        compare(env.calls, [
            "forward 100 50 emulator-5554 55042 scrcpy_00004e22",
            "server0 99 222 emulator-5554 /data/local/tmp/tavimo.jar 1080 16000000 00004e22 60 " + data.shown
        ])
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
        var env = makeEnv(data.busy)
        var result = Launch.launchServer(env, "A", 55042, "00000001", { resolution: 720, bitrate: 8000000, fps: 30 })
        compare(result.ok, data.index >= 0)
        if (data.index < 0) {
            // Nothing is set up for a stream that can get no server.
            compare(result.error, "poolBusy")
            compare(env.calls, [])
            compare(env.logs[env.logs.length - 1], "Do run server on device A Fail")
        } else {
            compare(result.poolIndex, data.index)
            verify(env.pool[data.index].isBusy)
            compare(env.calls[1].split(" ")[0], "server" + data.index)
        }
    }

    function test_teardown_data() {
        return [
            { tag: "its server runs", serial: "A", scid: "00000001", calls: ["unforward 101 55 A 55042", "end server0",
                                        "cp 102 81 A /data/local/tmp/tavimo_src.jar /data/local/tmp/tavimo.jar"] },
            { tag: "another stream's server is left", serial: "B", scid: "00000001", calls: ["unforward 101 55 B 55042",
                                        "cp 102 81 B /data/local/tmp/tavimo_src.jar /data/local/tmp/tavimo.jar"] },
            { tag: "an older server of the phone is left", serial: "A", scid: "00000002", calls: ["unforward 101 55 A 55042",
                                        "cp 102 81 A /data/local/tmp/tavimo_src.jar /data/local/tmp/tavimo.jar"] }
        ]
    }

    function test_teardown(data) {
        var env = makeEnv()
        Launch.launchServer(env, "A", 55042, "00000001", { resolution: 720, bitrate: 8000000, fps: 30 })
        env.calls = []
        Launch.teardown(env, data.serial, 55042, data.scid)
        compare(env.calls, data.calls)
    }
}
