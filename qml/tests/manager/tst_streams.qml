import QtQuick 2.14
import QtTest 1.14
import RelayCode 1.0
import "../../manager/streams.js" as Streams
import "../../manager/registry.js" as Registry

// A phone's stream through the relay's reports, Stop, the relay's end and the server's exit.
TestCase {
    name: "Streams"

    // Runs events on serial "A" (listen port 57042, scid "s1"); "start" begins a stream,
    // "stop" stops it, "end" is the relay thread's end, "exit:<scid>" the server's exit,
    // numbers are relay reports. Returns what the caller would have to act on, in order.
    function run(events) {
        var streams = {}
        var seen = []
        events.forEach(function (e) {
            if (e === "start") {
                Streams.begin(streams, "A")
                streams["A"].scid = "s1"
            } else if (e === "stop") {
                seen.push("stop:" + Streams.stop(streams, "A"))
            } else if (e === "end") {
                seen.push("end:" + Streams.onRelayFinished(streams, "A"))
            } else if (typeof e === "string" && e.indexOf("exit:") === 0) {
                seen.push("exit:" + Streams.onServerExited(streams, "A", e.slice(5)))
            } else {
                var r = Streams.onRelayState(streams, "A", e, 57042)
                if (r.problem !== "")
                    seen.push(r.problem)
            }
        })
        var s = Streams.entry(streams, "A")
        return { seen: seen, state: s.state, code: s.code, active: s.active }
    }

    function test_flow_data() {
        var started = RelayCode.FLV_SERVER_STARTED
        var running = RelayCode.STREAM_RUNNING
        var ended = RelayCode.STREAM_ENDED
        return [
            { tag: "started shows the code", events: ["start", started],
              seen: [], state: 1, code: "tcp://:57042", active: true },
            { tag: "running", events: ["start", started, RelayCode.DEVICE_CONNECTED, RelayCode.DEVICE_HEADER_READ, running],
              seen: [], state: 2, code: "tcp://:57042", active: true },
            { tag: "stop", events: ["start", started, running, "stop", ended, "end"],
              seen: ["stop:true", "end:stopped"], state: 0, code: "", active: false },
            { tag: "stop before the broadcaster came", events: ["start", started, "stop", "end"],
              seen: ["stop:true", "end:stopped"], state: 0, code: "", active: false },
            { tag: "broadcaster gone", events: ["start", started, running, RelayCode.SEND_FAILED, ended, "end"],
              seen: ["broadcasterLeft", "end:ended"], state: 0, code: "", active: false },
            { tag: "phone gone", events: ["start", started, running, RelayCode.PACKET_READ_FAILED, ended, "end"],
              seen: ["phoneEnded", "end:ended"], state: 0, code: "", active: false },
            { tag: "ended without a reason", events: ["start", started, running, ended, "end"],
              seen: ["end:ended"], state: 0, code: "", active: false },
            { tag: "no video within the connect attempts", events: ["start", started, RelayCode.DEVICE_CONNECT_FAILED, "end"],
              seen: ["noVideo", "end:ended"], state: 0, code: "", active: false },
            { tag: "header missing, then ended", events: ["start", started, RelayCode.DEVICE_HEADER_MISSING, ended, "end"],
              seen: ["noVideo", "end:ended"], state: 0, code: "", active: false },
            { tag: "relay that could not listen", events: ["start", started, "end"],
              seen: ["end:ended"], state: 0, code: "", active: false },
            { tag: "restart while the stopped relay winds down",
              events: ["start", started, running, "stop", "start", started, ended, "end"],
              seen: ["stop:true", "end:stopped"], state: 1, code: "tcp://:57042", active: true },
            { tag: "stop pressed after the relay ended", events: ["start", started, running, ended, "stop", "end"],
              seen: ["stop:true", "end:stopped"], state: 0, code: "", active: false },
            { tag: "reports without a stream", events: [started, running, ended, "end", "stop"],
              seen: ["end:none", "stop:false"], state: 0, code: "", active: false },
            { tag: "server exits at once", events: ["start", started, "exit:s1"],
              seen: ["exit:true"], state: 1, code: "tcp://:57042", active: true },
            { tag: "an older server exits", events: ["start", started, "exit:s0"],
              seen: ["exit:false"], state: 1, code: "tcp://:57042", active: true },
            { tag: "server exits after stop", events: ["start", started, running, "stop", "exit:s1"],
              seen: ["stop:true", "exit:false"], state: 0, code: "", active: false },
            { tag: "server exits after the broadcaster left",
              events: ["start", started, running, RelayCode.SEND_FAILED, "exit:s1"],
              seen: ["broadcasterLeft", "exit:false"], state: 2, code: "tcp://:57042", active: true }
        ]
    }

    function test_flow(data) {
        var result = run(data.events)
        compare(result.seen, data.seen)
        compare([result.state, result.code, result.active], [data.state, data.code, data.active])
    }

    function test_codesByName() {
        compare([RelayCode.DEVICE_CONNECTED, RelayCode.DEVICE_CONNECT_FAILED, RelayCode.DEVICE_HEADER_READ,
                 RelayCode.DEVICE_HEADER_MISSING, RelayCode.PACKET_READ_FAILED, RelayCode.SEND_FAILED,
                 RelayCode.STREAM_RUNNING, RelayCode.STREAM_ENDED, RelayCode.FLV_SERVER_STARTED],
                [0, 1, 2, 3, 4, 5, 6, 7, 20])
    }

    function test_usedPorts() {
        var records = ["A", "B", "C"].map(function (s, i) {
            var r = Registry.newRecord(s, "device")
            r.forwardPort = 55001 + i
            r.flvServerPort = 57001 + i
            return r
        })
        var streams = {}
        Streams.begin(streams, "A")
        Streams.begin(streams, "B")
        Streams.stop(streams, "B")      // still winding down: its ports stay taken
        Streams.entry(streams, "C")     // never started
        compare(Streams.usedPorts(streams, records), [55001, 57001, 55002, 57002])
        Streams.onRelayFinished(streams, "B")
        compare(Streams.usedPorts(streams, records), [55001, 57001])
    }
}
