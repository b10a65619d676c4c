import QtQuick 2.14
import QtTest 1.14
import "../../manager/rows.js" as Rows
import "../../manager/registry.js" as Registry

TestCase {
    name: "Rows"

    ListModel { id: model }

    function rowsOf(field) {
        var out = []
        for (var i = 0; i < model.count; ++i)
            out.push(model.get(i)[field])
        return out
    }

    function test_rebuild() {
        var records = ["A", "B"].map(function (s) { return Registry.newRecord(s, "device") })
        records[0].deviceName = "Pixel 7"
        records[0].realSerial = "TAVSIM1"
        Rows.rebuild(model, records)
        // Another phone arrives: the list is rebuilt, notices stay with their phones.
        records.push(Registry.newRecord("C", "unauthorized"))
        Rows.rebuild(model, records, { "B": "No video came from the phone." })
        compare(rowsOf("deviceSerial"), ["A", "B", "C"])
        compare(rowsOf("realSerial"), ["TAVSIM1", "B", "C"])
        compare(rowsOf("deviceName"), ["Pixel 7", "B", "C"])
        compare(rowsOf("deviceState"), ["device", "device", "unauthorized"])
        compare(rowsOf("notice"), ["", "No video came from the phone.", ""])
        compare(rowsOf("connectType"), ["USB", "USB", "USB"])
    }

    function test_nameAndWifiMarks() {
        var records = [Registry.newRecord("emulator-5554", "device"), Registry.newRecord("127.0.0.2:5555", "device")]
        Rows.rebuild(model, records)
        compare(rowsOf("hasWifiDevice"), [false, false])
        // The USB connection answers first, then the network one of the same phone.
        Registry.applyNameReply(records, "emulator-5554", '{"deviceName":"Pixel 7","serial":"TAVSIM1","android":"13"}')
        Rows.applyName(model, records, "emulator-5554", "Pixel 7")
        compare(rowsOf("deviceName"), ["Pixel 7", "127.0.0.2:5555"])
        // The row now follows the phone's own serial, which keys its stream.
        compare(rowsOf("realSerial"), ["TAVSIM1", "127.0.0.2:5555"])
        compare(rowsOf("hasWifiDevice"), [false, false])
        Registry.applyNameReply(records, "127.0.0.2:5555", '{"deviceName":"Pixel 7","serial":"TAVSIM1","android":"13"}')
        Rows.applyName(model, records, "127.0.0.2:5555", "Pixel 7")
        Rows.applyVersions(model, records)
        compare(rowsOf("deviceName"), ["Pixel 7", "Pixel 7"])
        compare(rowsOf("hasWifiDevice"), [true, false])
        compare(rowsOf("androidVersion"), ["13", "13"])
    }
}
