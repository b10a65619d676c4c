.pragma library
// The phone's side of a stream: staging the jar, the tunnel and a capture server from the
// pool of four, and undoing them. The stream's life and its ports belong to phoneStreams;
// this only carries out its launch and teardown. Every outside call goes through `env`, so
// the steps can be followed without a phone:
//   env.adb   the general AdbProcess (queued operations)
//   env.pool  the server pool: items with isBusy, serial, scid, runServerOnDevice(id, type,
//             serial, path, resolution, bitrate, scid, fps, sound) and endServer()
//   env.nextId()     the next adb task id
//   env.log(text)
.import "registry.js" as Registry

var SERVER_FILE_NAME = "scrcpy-server"
var serverRemotePathSrc = "/data/local/tmp/tavimo_src.jar"
var serverRemotePath = "/data/local/tmp/tavimo.jar"
var adbDeviceServerMax = 4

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
// `sound`: the server's sound options (none: no sound; the relay was started expecting what they ask).
function mainRunServerOnDevice(env, serial, path, resolution, bitrate, scid, fps, sound) {
    var index = freePoolIndex(env.pool)
    env.log("Do run server on device " + serial + " " + (index >= 0 ? "OK" : "Fail"))
    if (index < 0)
        return -1
    env.pool[index].runServerOnDevice(Registry.SERVER_TASK_ID, Registry.TaskType.RUN_SERVER, serial, path,
                                      resolution, bitrate, scid, fps === undefined ? 0 : fps, sound || [])
    return index
}

// The relay listens on the phone's code: tunnel `devicePort` to the server's socket and start
// the server with the sound options `sound`. {ok: true, poolIndex}, or {ok: false, error: "poolBusy"}
// with nothing started.
function launchServer(env, serial, devicePort, scid, settings, sound) {
    env.log("Step 1: push scrcpy to device")
    env.log("Step 2: adb forword")
    env.log("Step 3: exec scrcpy on device")
    env.log("Step 4: connect scrcpy")
    if (freePoolIndex(env.pool) < 0) {
        env.log("Do run server on device " + serial + " Fail")
        return { ok: false, error: "poolBusy" }
    }
    env.adb.forward(env.nextId(), Registry.TaskType.FORWARD, serial, devicePort, "scrcpy_" + scid)
    var index = mainRunServerOnDevice(env, serial, serverRemotePath, settings.resolution, settings.bitrate,
                                      scid, settings.fps, sound)
    return { ok: true, poolIndex: index }
}

// Undoes a launch: the tunnel goes, the server's adb process is ended (its pool item is free
// once it reports) and a fresh run copy is queued for the next start.
function teardown(env, serial, devicePort, scid) {
    env.adb.forwardRemove(env.nextId(), Registry.TaskType.FORWARD_REMOVE, serial, devicePort)
    env.pool.forEach(function (item) {
        if (item.isBusy && item.serial === serial && item.scid === scid)
            item.endServer()
    })
    env.adb.shellCopy(env.nextId(), Registry.TaskType.SHELL_COPY, serial, serverRemotePathSrc, serverRemotePath)
}
