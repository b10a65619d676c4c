.pragma library
// The device list's rows (a ListModel: count, get, setProperty, clear, append), one per
// device record in registry order. A row shows its phone's stream from the stream table,
// so rebuilding the list never loses a running stream's code or its Stop button.
.import "registry.js" as Registry

// `notices`: per serial, the last thing the user was told about that phone ("" for none).
function rowFor(record, records, stream, placeholder, notice) {
    var streaming = stream && stream.active && stream.state > 0
    return {
        deviceSerial: record.deviceSerial,
        deviceName: record.deviceName !== "" ? record.deviceName : record.deviceSerial,
        connectType: record.connectType,
        deviceState: record.deviceState,
        tavimoCode: streaming ? stream.code : placeholder,
        projectionState: streaming ? stream.state : 0,
        hasWifiDevice: Registry.hasWifiDevice(records, record.deviceSerial),
        androidVersion: record.androidVersion,
        notice: notice || "",
        // The notice says the capture server is missing: the row offers to choose the file.
        offerChooseFile: false
    }
}

function rebuild(model, records, streams, placeholder, notices) {
    model.clear()
    records.forEach(function (record) {
        var serial = record.deviceSerial
        model.append(rowFor(record, records, streams[serial], placeholder, notices ? notices[serial] : ""))
    })
}

function indexOfRow(model, serial) {
    for (var i = 0; i < model.count; ++i) {
        if (model.get(i).deviceSerial === serial)
            return i
    }
    return -1
}

function setField(model, serial, field, value) {
    var i = indexOfRow(model, serial)
    if (i >= 0)
        model.setProperty(i, field, value)
    return i
}

// The row's code text; a relay address ("tcp:…") puts it in state 1, anything else in 0.
function updateTavimoCode(model, serial, code) {
    var i = indexOfRow(model, serial)
    if (i < 0)
        return
    model.setProperty(i, "tavimoCode", code)
    model.setProperty(i, "projectionState", code.indexOf("tcp:") === 0 ? 1 : 0)
}

// Shows a phone's stream as the stream table has it.
function showStream(model, serial, stream, placeholder) {
    var i = indexOfRow(model, serial)
    if (i < 0)
        return
    var streaming = stream && stream.active && stream.state > 0
    model.setProperty(i, "tavimoCode", streaming ? stream.code : placeholder)
    model.setProperty(i, "projectionState", streaming ? stream.state : 0)
}

// After a record learned its name and own serial: its row's name, and the Wi-Fi marks of
// every row (the new name may link a network connection to a USB one).
function applyName(model, records, devSerial, name) {
    setField(model, devSerial, "deviceName", name)
    refreshWifiMarks(model, records)
}

function refreshWifiMarks(model, records) {
    for (var i = 0; i < model.count; ++i) {
        var serial = model.get(i).deviceSerial
        model.setProperty(i, "hasWifiDevice", Registry.hasWifiDevice(records, serial))
    }
}

// Versions of every row whose record carries one now.
function applyVersions(model, records) {
    records.forEach(function (r) {
        setField(model, r.deviceSerial, "androidVersion", r.androidVersion)
    })
}
