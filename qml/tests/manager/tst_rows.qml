import QtQuick 2.14
import QtTest 1.14
import "../../manager/rows.js" as Rows
import "../../manager/registry.js" as Registry
import "../../manager/streams.js" as Streams

TestCase {
    name: "Rows"

    readonly property string tips: "Click 'Start' to get Tavimo code"

    ListModel { id: model }

    function rowsOf(field) {
        var out = []
        for (var i = 0; i < model.count; ++i)
            out.push(model.get(i)[field])
        return out
    }

    function test_rebuildKeepsStreams() {
        var records = ["A", "B"].map(function (s) { return Registry.newRecord(s, "device") })
        records[0].deviceName = "Pixel 7"
        var streams = {}
        Streams.begin(streams, "A")
        Streams.onRelayState(streams, "A", 20, 57042)
        Streams.onRelayState(streams, "A", 6, 57042)
        Rows.rebuild(model, records, streams, tips)
        // Another phone arrives: the list is rebuilt and A still streams.
        records.push(Registry.newRecord("C", "unauthorized"))
        Rows.rebuild(model, records, streams, tips, { "B": "No video came from the phone." })
        compare(rowsOf("deviceSerial"), ["A", "B", "C"])
        compare(rowsOf("deviceName"), ["Pixel 7", "B", "C"])
        compare(rowsOf("tavimoCode"), ["tcp://:57042", tips, tips])
        compare(rowsOf("projectionState"), [2, 0, 0])
        compare(rowsOf("deviceState"), ["device", "device", "unauthorized"])
        compare(rowsOf("notice"), ["", "No video came from the phone.", ""])
        compare(rowsOf("connectType"), ["USB", "USB", "USB"])
        // Stopped: the row is idle again, also after the next rebuild.
        Streams.stop(streams, "A")
        Rows.showStream(model, "A", streams["A"], tips)
        compare(model.get(0).projectionState, 0)
        Rows.rebuild(model, records, streams, tips)
        compare(rowsOf("tavimoCode"), [tips, tips, tips])
    }

    function test_updateTavimoCode_data() {
        return [
            { tag: "relay address", code: "tcp://:57042", state: 1 },
            { tag: "placeholder", code: tips, state: 0 },
            { tag: "address-like text elsewhere", code: "see tcp://:1", state: 0 }
        ]
    }

    function test_updateTavimoCode(data) {
        Rows.rebuild(model, [Registry.newRecord("A", "device"), Registry.newRecord("B", "device")], {}, tips)
        Rows.updateTavimoCode(model, "B", data.code)
        Rows.updateTavimoCode(model, "missing", "tcp://:1")
        compare(rowsOf("tavimoCode"), [tips, data.code])
        compare(rowsOf("projectionState"), [0, data.state])
    }

    function test_nameAndWifiMarks() {
        var records = [Registry.newRecord("emulator-5554", "device"), Registry.newRecord("127.0.0.2:5555", "device")]
        Rows.rebuild(model, records, {}, tips)
        compare(rowsOf("hasWifiDevice"), [false, false])
        // The USB connection answers first, then the network one of the same phone.
        Registry.applyNameReply(records, "emulator-5554", '{"deviceName":"Pixel 7","serial":"TAVSIM1","android":"13"}')
        Rows.applyName(model, records, "emulator-5554", "Pixel 7")
        compare(rowsOf("deviceName"), ["Pixel 7", "127.0.0.2:5555"])
        compare(rowsOf("hasWifiDevice"), [false, false])
        Registry.applyNameReply(records, "127.0.0.2:5555", '{"deviceName":"Pixel 7","serial":"TAVSIM1","android":"13"}')
        Rows.applyName(model, records, "127.0.0.2:5555", "Pixel 7")
        Rows.applyVersions(model, records)
        compare(rowsOf("deviceName"), ["Pixel 7", "Pixel 7"])
        compare(rowsOf("hasWifiDevice"), [true, false])
        compare(rowsOf("androidVersion"), ["13", "13"])
    }
}
