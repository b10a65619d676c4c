.pragma library
// What each phone's stream is doing, keyed by serial, kept apart from the rows so that it
// survives a rebuild of the list. A stream is active from Start until Stop or until its
// relay has ended by itself; state 0 idle, 1 relay started (its code is shown), 2 running.
// A stopped relay still winds down on its thread: pendingStops counts those, so that
// their last reports are not taken for the end of a newer stream of the same phone.
.import RelayCode 1.0 as Relay

function entry(streams, serial) {
    if (!streams.hasOwnProperty(serial))
        streams[serial] = { active: false, state: 0, code: "", scid: "", ending: false, pendingStops: 0 }
    return streams[serial]
}

function isActive(streams, serial) {
    return streams.hasOwnProperty(serial) && streams[serial].active
}

function begin(streams, serial) {
    var s = entry(streams, serial)
    s.active = true
    s.state = 0
    s.code = ""
    s.scid = ""
    s.ending = false
}

// A start that set nothing up (no free server or port): back to idle without a relay to wait for.
function cancel(streams, serial) {
    if (streams.hasOwnProperty(serial))
        reset(streams[serial])
}

function reset(s) {
    s.active = false
    s.state = 0
    s.code = ""
    s.ending = false
}

// Stop pressed: the stream is over for the user at once. False when there was none.
function stop(streams, serial) {
    if (!isActive(streams, serial))
        return false
    var s = streams[serial]
    reset(s)
    s.pendingStops += 1
    return true
}

// A relay report. Returns {changed, problem}: changed when the row must show the stream
// anew; problem names why a stream is ending by itself ("noVideo", "phoneEnded",
// "broadcasterLeft"), once per stream.
function onRelayState(streams, serial, code, listenPort) {
    var result = { changed: false, problem: "" }
    if (!isActive(streams, serial))
        return result
    var s = streams[serial]
    switch (code) {
    case Relay.RelayCode.FLV_SERVER_STARTED:
        s.state = 1
        s.code = "tcp://:" + listenPort
        result.changed = true
        break
    case Relay.RelayCode.STREAM_RUNNING:
        if (s.state === 1 && !s.ending) {
            s.state = 2
            result.changed = true
        }
        break
    case Relay.RelayCode.DEVICE_CONNECT_FAILED:
    case Relay.RelayCode.DEVICE_HEADER_MISSING:
    case Relay.RelayCode.PACKET_READ_FAILED:
    case Relay.RelayCode.SEND_FAILED:
    case Relay.RelayCode.STREAM_ENDED:
        // While a stopped relay of this phone winds down, ending reports are its own.
        if (s.pendingStops > 0 || s.ending)
            break
        s.ending = true
        if (code === Relay.RelayCode.DEVICE_CONNECT_FAILED || code === Relay.RelayCode.DEVICE_HEADER_MISSING)
            result.problem = "noVideo"
        else if (code === Relay.RelayCode.PACKET_READ_FAILED)
            result.problem = "phoneEnded"
        else if (code === Relay.RelayCode.SEND_FAILED)
            result.problem = "broadcasterLeft"
        break
    }
    return result
}

// A relay's thread has finished. "stopped": it was one the user stopped; "ended": the
// active stream ended by itself (free its tunnel, show Start again); "none" otherwise.
function onRelayFinished(streams, serial) {
    if (!streams.hasOwnProperty(serial))
        return "none"
    var s = streams[serial]
    if (s.pendingStops > 0) {
        s.pendingStops -= 1
        return "stopped"
    }
    if (!s.active)
        return "none"
    reset(s)
    return "ended"
}

// The capture server of `scid` has exited. True when that leaves the active stream without
// a picture (its server is gone while nothing else ended it); the caller stops it.
function onServerExited(streams, serial, scid) {
    if (!isActive(streams, serial))
        return false
    var s = streams[serial]
    return s.scid === scid && !s.ending
}

// Ports held by our streams, including relays that are still winding down.
function usedPorts(streams, records) {
    var ports = []
    records.forEach(function (r) {
        var s = streams[r.deviceSerial]
        if (s && (s.active || s.pendingStops > 0) && r.forwardPort !== "")
            ports.push(r.forwardPort, r.flvServerPort)
    })
    return ports
}
