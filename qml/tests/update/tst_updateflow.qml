import QtQuick 2.14
import QtTest 1.14
import Toou2D 1.0
import "qrc:/dialog"
import "qrc:/manager"

// A stand-in for the main window: the functions the update dialog and flow call on it.
Item {
    id: main_window

    property string gAppVersion: "2.2.4"
    property int gLanguageIndex: 0
    property var openedUrls: []
    property int exitClicks: 0
    signal exitClick()

    function showDialog(dialog) { dialog.visible = true }
    function closeDialog(dialog) { dialog.visible = false }
    function openUrlExternally(url) {
        if (url !== "")
            openedUrls.push(url);
    }
    function checkUpdateStart() { flow.checkUpdateStart() }

    onExitClick: exitClicks++

    T2DWorld {
        appThemePaths: ["qrc:/themes/"]
        appStartupTheme: "Light"
        mouseAreaCursorShape: Qt.PointingHandCursor
    }

    AppUpdateDialog {
        id: dialog
        onGotoNewVersionUrl: main_window.openUrlExternally(url)
    }

    UpdateFlow {
        id: flow
        dialog: dialog
    }

    TestCase {
        name: "UpdateFlow"
        when: windowShown

        function description(version, url, extra) {
            var d = { version: version, url: url };
            for (var key in extra)
                d[key] = extra[key];
            return JSON.stringify(d);
        }

        function button(name) {
            var found = findChild(dialog.contentItem, name);
            verify(found !== null, name);
            return found;
        }

        function init() {
            main_window.openedUrls = [];
            main_window.exitClicks = 0;
            dialog.isMust = false;
            dialog.newUrl = "";
            dialog.newVersionStr = "";
            dialog.visible = false;
            dialog.noUpdate();
            testSupport.clearLog();
        }

        // Serves `body` as the description and runs a check from the menu (dialog shown).
        function checkFromMenu(body) {
            testSupport.route("/update.json", body);
            testSupport.setUpdateUrl(testSupport.url("/update.json"));
            main_window.showDialog(dialog);
            dialog.checking();
        }

        function test_menuCheck_data() {
            return [
                { tag: "newer", body: description("9.1.0", "https://example.org/download", { description: "notes" }),
                  state: "newVersion", version: "9.1.0", url: "https://example.org/download", must: false,
                  log: "Checking version: 9.1.0/2.2.4 find new version" },
                { tag: "same", body: description("2.2.4", "https://example.org/download"), state: "noUpdate",
                  log: "Checking version: 2.2.4/2.2.4 Not find new version" },
                { tag: "mandatory", body: description("3", "https://example.org/d", { must: true }),
                  state: "newVersion", version: "3", url: "https://example.org/d", must: true,
                  log: "find new version" },
                { tag: "invalid JSON", body: "{\"version\": 9", state: "checkFailed", log: "Invalid update config data",
                  notLog: "Checking version: " },
                { tag: "missing url", body: '{"version":"9.0.0"}', state: "checkFailed",
                  log: "Invalid update config data", notLog: "Checking version: " },
                { tag: "file url not offered", body: description("9.0.0", "file:///etc/passwd"), state: "checkFailed",
                  log: "not an http or https address, not offered: file:///etc/passwd", notLog: "Checking version: " },
            ];
        }
        function test_menuCheck(data) {
            checkFromMenu(data.body);
            compare(dialog.state, "checking");
            verify(findChild(dialog.contentItem, "updateMessage").text.indexOf("please wait") >= 0);
            tryCompare(dialog, "state", data.state, 10000);
            tryVerify(function() { return testSupport.logContains(data.log) }, 5000, data.log);
            if (data.notLog)
                verify(!testSupport.logContains(data.notLog));
            verify(dialog.visible);
            if (data.state === "newVersion") {
                compare(dialog.newVersionStr, data.version);
                compare(dialog.newUrl, data.url);
                compare(dialog.isMust, data.must);
                compare(findChild(dialog.contentItem, "updateMessage").text,
                        "Detected a new version update. New version: " + data.version);
            } else if (data.state === "checkFailed") {
                compare(dialog.newUrl, "");
                compare(findChild(dialog.contentItem, "updateMessage").text,
                        "The update server's reply could not be read.");
            } else {
                compare(dialog.newUrl, "");
                compare(findChild(dialog.contentItem, "updateMessage").text,
                        "You are using the latest version: V2.2.4");
            }
            verify(testSupport.logContains("start checking update: "));
        }

        function test_checkWithoutDescription_data() {
            return [
                { tag: "unreachable", url: function() { return testSupport.unreachableUrl() },
                  log: ": Fail", message: "Could not reach the update server: Connection refused" },
                { tag: "no update address", url: function() { return "" },
                  log: "CheckUpdate, downloading:  to: ", message: "No update address is set" },
            ];
        }
        function test_checkWithoutDescription(data) {
            testSupport.setUpdateUrl(data.url());
            main_window.showDialog(dialog);
            dialog.checking();
            tryCompare(dialog, "state", "checkFailed", 10000);
            compare(findChild(dialog.contentItem, "updateMessage").text, data.message);
            compare(button("rightButton").buttonText, "OK");
            verify(testSupport.logContains(data.log), data.log);
            verify(!testSupport.logContains("start checking update: "));
        }

        // The buttons of the new-version state: what they open and whether the program ends.
        function test_newVersionButtons_data() {
            return [
                { tag: "update", must: false, button: "rightButton", opened: 1, exits: 0 },
                { tag: "cancel", must: false, button: "leftButton", opened: 0, exits: 0 },
                { tag: "update, mandatory", must: true, button: "rightButton", opened: 1, exits: 1 },
                { tag: "cancel, mandatory", must: true, button: "leftButton", opened: 0, exits: 1 },
                { tag: "close, mandatory", must: true, button: "", opened: 0, exits: 1 },
            ];
        }
        function test_newVersionButtons(data) {
            checkFromMenu(description("9.0.0", "https://example.org/get", { must: data.must }));
            tryCompare(dialog, "state", "newVersion", 10000);
            waitForRendering(dialog.contentItem);
            if (data.button === "")
                dialog.close(); // the system close request
            else
                mouseClick(button(data.button));
            tryCompare(dialog, "visible", false);
            compare(main_window.openedUrls.length, data.opened);
            if (data.opened)
                compare(main_window.openedUrls[0], "https://example.org/get");
            compare(main_window.exitClicks, data.exits);
        }

        function test_buttonsByState() {
            checkFromMenu(description("2.2.4", "https://example.org/get"));
            verify(!button("leftButton").visible);
            compare(button("rightButton").buttonText, "Cancel");
            tryCompare(dialog, "state", "noUpdate", 10000);
            verify(!button("leftButton").visible);
            compare(button("rightButton").buttonText, "OK");
            dialog.newVersion("9.0.0", "https://example.org/get", "", false);
            verify(button("leftButton").visible);
            compare(button("leftButton").buttonText, "Cancel");
            compare(button("rightButton").buttonText, "Update");
        }

        // A check at start-up stays silent unless it finds a newer release, which it offers
        // after a delay.
        function test_startupCheck() {
            testSupport.route("/update.json", description("2.2.4", "https://example.org/get"));
            testSupport.setUpdateUrl(testSupport.url("/update.json"));
            flow.checkUpdateStart();
            tryVerify(function() { return testSupport.logContains("Not find new version") }, 10000);
            // Still hidden once a dialog found at start-up would have been shown.
            var until = Date.now() + flow.showDelay + 1000;
            while (Date.now() < until) {
                verify(!dialog.visible, "nothing found, nothing shown");
                wait(50);
            }

            testSupport.route("/update.json", description("9.0.0", "https://example.org/get"));
            flow.checkUpdateStart();
            tryCompare(dialog, "state", "newVersion", 10000);
            var found = Date.now();
            verify(!dialog.visible);
            tryCompare(dialog, "visible", true, 5000);
            verify(Date.now() - found >= 1500, "shown after the delay, not at once");
        }
    }
}
