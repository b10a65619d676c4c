.pragma library
// Starting and stopping a phone's capture server: staging the jar, drawing the two ports,
// the relay, the tunnel and a server from the pool of four. Every outside call goes
// through `env`, so the steps can be followed without a phone:
//   env.adb   the general AdbProcess (queued operations)
//   env.flv   the relay facade (flvServerStart, flvServerStop)
//   env.pool  the server pool: items with isBusy and runServerOnDevice(id, type, serial,
//             path, resolution, bitrate, scid, fps)
//   env.nextId()     the next adb task id
//   env.random()     a number in [0, 1)
//   env.scid(n)      n as the 8-digit socket id
//   env.portFree(p)  whether 127.0.0.1:p can be listened on
//   env.log(text)
.import "registry.js" as Registry

var SERVER_FILE_NAME = "scrcpy-server"
var serverRemotePathSrc = "/data/local/tmp/tavimo_src.jar"
var serverRemotePath = "/data/local/tmp/tavimo.jar"
var forwardLocalPort = 55000
var flvServerPortBase = 57000
var adbDeviceServerMax = 4
// Draws of a port offset before giving up (201 offsets, so a miss this often means the
// machine has few free ports in either range).
var MAX_PORT_DRAWS = 64

// The nearest integer to random × num (halves up), plus one: 1…201 for the default 200.
function getRandom(num, random) {
    if (num === undefined)
        num = 200
    return Math.round(random() * num) + 1
}

// An offset r whose device port (55000 + r) and listen port (57000 + r) are both free on
// this machine and used by no other stream of ours; -1 when none turns up.
function drawOffset(env, usedPorts) {
    for (var i = 0; i < MAX_PORT_DRAWS; ++i) {
        var r = getRandom(200, env.random)
        var device = forwardLocalPort + r
        var listen = flvServerPortBase + r
        if (usedPorts.indexOf(device) >= 0 || usedPorts.indexOf(listen) >= 0)
            continue
        if (env.portFree(device) && env.portFree(listen))
            return r
    }
    return -1
}

function freePoolIndex(pool) {
    for (var i = 0; i < pool.length; ++i) {
        if (!pool[i].isBusy)
            return i
    }
    return -1
}

// Puts the server jar on a phone: the staging copy, then the run copy.
function stageServer(env, serial, serverLocalPath) {
    env.adb.push(env.nextId(), Registry.TaskType.PUSH, serial, serverLocalPath, serverRemotePathSrc)
    env.adb.shellCopy(env.nextId(), Registry.TaskType.SHELL_COPY, serial, serverRemotePathSrc, serverRemotePath)
}

// A phone that has just become ready: the jar when it is there to push, then the name query.
function prepareDevice(env, serial, serverLocalPath, haveServer) {
    if (haveServer)
        stageServer(env, serial, serverLocalPath)
    env.adb.getDeviceName(env.nextId(), Registry.TaskType.DEVICE_NAME, serial)
}

// Starts a server on the first free pool item; the pool index, or -1 when all are busy.
function mainRunServerOnDevice(env, serial, path, resolution, bitrate, scid, fps) {
    var index = freePoolIndex(env.pool)
    env.log("Do run server on device " + serial + " " + (index >= 0 ? "OK" : "Fail"))
    if (index < 0)
        return -1
    env.pool[index].runServerOnDevice(Registry.SERVER_TASK_ID, Registry.TaskType.RUN_SERVER, serial, path,
                                      resolution, bitrate, scid, fps === undefined ? 0 : fps)
    return index
}

// Starts a stream for `record` (its ports and scid are stored in it). Nothing is started
// when no server is free or no port pair is: {ok: false, error: "poolBusy" | "noPort"}.
// Otherwise {ok: true, poolIndex, scid}; the relay has reported its start by then.
function setupDeviceServer(env, record, settings, usedPorts) {
    env.log("Step 1: push scrcpy to device")
    env.log("Step 2: adb forword")
    env.log("Step 3: exec scrcpy on device")
    env.log("Step 4: connect scrcpy")
    if (freePoolIndex(env.pool) < 0) {
        env.log("Do run server on device " + record.deviceSerial + " Fail")
        return { ok: false, error: "poolBusy" }
    }
    var r = drawOffset(env, usedPorts)
    if (r < 0)
        return { ok: false, error: "noPort" }
    var serial = record.deviceSerial
    // The ports go into the record before the relay starts: its start report, which
    // arrives before flvServerStart returns, shows the listen port.
    record.forwardPort = forwardLocalPort + r
    record.flvServerPort = flvServerPortBase + r
    env.flv.flvServerStart(serial, record.flvServerPort, record.forwardPort)
    record.scid = env.scid(getRandom(20000, env.random) + 1)
    env.adb.forward(env.nextId(), Registry.TaskType.FORWARD, serial, record.forwardPort, "scrcpy_" + record.scid)
    var index = mainRunServerOnDevice(env, serial, serverRemotePath, settings.resolution, settings.bitrate,
                                      record.scid, settings.fps)
    return { ok: true, poolIndex: index, scid: record.scid }
}

// Undoes what a start set up on the computer and puts a fresh run copy on the phone. With
// `stopRelay` the relay is asked to stop; without, it has ended by itself.
function teardown(env, record, stopRelay) {
    if (stopRelay)
        env.flv.flvServerStop(record.deviceSerial)
    env.adb.forwardRemove(env.nextId(), Registry.TaskType.FORWARD_REMOVE, record.deviceSerial, record.forwardPort)
    env.adb.shellCopy(env.nextId(), Registry.TaskType.SHELL_COPY, record.deviceSerial, serverRemotePathSrc,
                      serverRemotePath)
}
