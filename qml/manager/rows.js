.pragma library
// The device list's rows (a ListModel: count, get, setProperty, clear, append), one per
// device record in registry order. A row shows its phone's stream from phoneStreams by the
// phone's own serial (`realSerial`), so rebuilding the list never loses a running stream.
.import "registry.js" as Registry

// `notice`: the last thing the user was told about that phone ("" for none).
function rowFor(record, records, notice) {
    return {
        deviceSerial: record.deviceSerial,
        realSerial: record.realSerial,
        deviceName: record.deviceName !== "" ? record.deviceName : record.deviceSerial,
        connectType: record.connectType,
        deviceState: record.deviceState,
        hasWifiDevice: Registry.hasWifiDevice(records, record.deviceSerial),
        androidVersion: record.androidVersion,
        notice: notice || "",
        // The notice says the capture server is missing: the row offers to choose the file.
        offerChooseFile: false,
        // The notice says the sound app is missing: the row offers to download it.
        offerSoundApp: false
    }
}

// `notices`: per serial, the last thing the user was told about that phone.
function rebuild(model, records, notices) {
    model.clear()
    records.forEach(function (record) {
        model.append(rowFor(record, records, notices ? notices[record.deviceSerial] : ""))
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

// After a record learned its name and own serial: its row's name and phone, and the Wi-Fi
// marks of every row (the new name may link a network connection to a USB one).
function applyName(model, records, devSerial, name) {
    setField(model, devSerial, "deviceName", name)
    var record = Registry.recordBySerial(records, devSerial)
    if (record)
        setField(model, devSerial, "realSerial", record.realSerial)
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
