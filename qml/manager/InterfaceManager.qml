import QtQuick 2.14
import "UtilsManager.js" as UtilsManager

// The scripts' way to run outside commands through processCaller: each JSON line a command
// prints goes to the success, progress or error callback its status picks.
Item {
    id: root

    property bool inLog: false
    property bool outLog: false
    readonly property string dataString: "info"
    readonly property string statusString: "status"

    function run(cmdline, progressCallback, successCallback, errorCallback) {
        if (inLog)
            console.log("Dump Commandline: [" + cmdline + "]")
        return processCaller.cmd(cmdline, function (line) {
            if (!UtilsManager.isJSONString(line))
                return
            if (outLog)
                console.log("Dump Commandline: [" + cmdline + "], Callback data:", line)
            UtilsManager.dispatch(line, dataString, statusString, progressCallback, successCallback, errorCallback)
        })
    }

    function asynCaller(cmdline, successCallback, errorCallback) {
        return run(cmdline, null, successCallback, errorCallback)
    }

    function asynCallerWithProgress(cmdline, progressCallback, successCallback, errorCallback) {
        return run(cmdline, progressCallback, successCallback, errorCallback)
    }

    function sendCmd2Process(pid, data) {
        processCaller.sendData(pid, data)
    }

    function stopProcess(pid) {
        processCaller.sendData(pid, "stop\r\n")
    }

    function killProcess(pid) {
        processCaller.closeProcess(pid)
    }

    function sigKillProcess(pid) {
        processCaller.killProcess(pid)
    }
}
