.pragma library
// Helpers for the clients of the command runner: the status codes of its JSON lines and
// the dispatch of one line to a client's callbacks.

var callerStatus = {
    ProcessCoreDump: -1000,
    MemoryLimited: -507,
    TryAgain: -503,
    PasswordError: -207,
    DeviceOffline: -202,
    Error: -201,
    Success: 200,
    UpdateProgress: 202,
    NullData: 204
}

// True when str is the text of a JSON object (arrays count; numbers, strings, booleans and
// null do not).
function isJSONString(str) {
    if (typeof str !== "string") {
        console.log("It is not a string!")
        return false
    }
    try {
        var value = JSON.parse(str)
        return typeof value === "object" && value !== null
    } catch (e) {
        return false
    }
}

// Hands one output line to the callback its status picks: success for Success, progress
// for UpdateProgress when a progress callback is given, error for everything else
// (the runner's own error records carry "code", not a status). Lines that are not JSON
// objects are ignored. Returns the parsed object, or null for an ignored line.
function dispatch(line, dataKey, statusKey, progressCallback, successCallback, errorCallback) {
    if (!isJSONString(line))
        return null
    var json = JSON.parse(line)
    var data = json[dataKey]
    var status = json[statusKey]
    if (status === callerStatus.Success) {
        if (successCallback)
            successCallback(json, data, status)
    } else if (progressCallback && status === callerStatus.UpdateProgress) {
        progressCallback(json, data, status)
    } else if (errorCallback) {
        errorCallback(json, data, status)
    }
    return json
}
