import QtQuick 2.14
import "updatecheck.js" as UpdateCheck

// One update check from start to end: download the description, have checkUpdate read it,
// and tell `dialog` (the AppUpdateDialog) what was found. A check started with the dialog
// hidden (at start-up) stays silent unless a newer release is found; the dialog then opens
// after showDelay. A check that could not be made says why, never that the version is the
// latest. Uses the main window's gAppVersion and showDialog.
Item {
    id: flow

    property var dialog: null
    // Names the description's local copy in the data folder.
    property string productId: "tavimo"
    property int showDelay: 2000
    // The reason of the description's last failed download.
    property string lastError: ""
    readonly property string localPath: checkUpdate.appDataFile(productId + ".checkUpdate.json")

    function dialogVisible() {
        return flow.dialog !== null && flow.dialog.visible;
    }

    function checkUpdateStart() {
        var address = configAgent.getUpdateUrl();
        console.log("CheckUpdate, downloading: " + address + " to: " + localPath);
        if (address !== "" && localPath !== "")
            utils.downloadFile(address, localPath);
        else
            failed(qsTr("No update address is set"));
    }

    function failed(reason) {
        console.log("CheckUpdate, no check possible: " + reason);
        if (dialogVisible())
            flow.dialog.checkFailed(reason);
    }

    function handleDescription(data) {
        console.log("Update version data:", data);
        var found = UpdateCheck.evaluate(data, main_window.gAppVersion);
        if (found.result === "invalid") {
            console.log("Invalid update config data");
            failed(qsTr("The update server's reply could not be read."));
            return;
        } else if (found.result === "unsafeUrl") {
            console.warn("Update url is not an http or https address, not offered: " + found.url);
            failed(qsTr("The update server's reply could not be read."));
            return;
        } else {
            var isNew = found.result === "newer";
            console.log("Checking version: " + found.version + "/" + main_window.gAppVersion + " "
                        + (isNew ? "find new version" : "Not find new version"));
            if (isNew) {
                flow.dialog.newVersion(found.version, found.url, found.description, found.must);
                if (!dialogVisible())
                    showTimer.restart();
                return;
            }
        }
        if (dialogVisible())
            flow.dialog.noUpdate();
    }

    Connections {
        target: utils
        // utils reports every download; only the description's own copy is ours.
        function onDownloadFileSignal(isSuccess, filepath) {
            if (filepath !== flow.localPath)
                return;
            console.log("CheckUpdate, download update config: " + filepath + " : " + (isSuccess ? "Success" : "Fail"));
            if (isSuccess) {
                console.log("start checking update: ", filepath, main_window.gAppVersion);
                checkUpdate.startCheck(filepath, main_window.gAppVersion);
            } else {
                flow.failed(qsTr("Could not reach the update server: %1").arg(flow.lastError));
            }
        }
        function onDownloadFailed(filepath, reason) {
            if (filepath === flow.localPath)
                flow.lastError = reason;
        }
    }

    Connections {
        target: checkUpdate
        function onNewVerionData(data, lang) { flow.handleDescription(data) }
    }

    Timer {
        id: showTimer
        interval: flow.showDelay
        onTriggered: {
            if (!flow.dialogVisible())
                main_window.showDialog(flow.dialog);
        }
    }
}
