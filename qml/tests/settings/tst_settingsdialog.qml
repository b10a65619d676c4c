import QtQuick 2.14
import QtTest 1.14
import Toou2D 1.0
import "qrc:/dialog"

// A stand-in for the main window: the functions the settings dialog calls on it.
Item {
    id: main_window

    property int gLanguageIndex: 0

    function showDialog(dialog) { dialog.visible = true }
    function closeDialog(dialog) { dialog.visible = false }

    T2DWorld {
        appThemePaths: ["qrc:/themes/"]
        appStartupTheme: "Light"
        mouseAreaCursorShape: Qt.PointingHandCursor
    }

    SettingsDialog {
        id: dialog
    }

    TestCase {
        name: "SettingsDialog"
        when: windowShown

        readonly property string defaults: '{"autoOffScreen":false,"autoUpdateDevice":true,"bitRate":64000000,'
            + '"framelessWindow":false,"keepAlive":false,"lockOrientationIndex":0,"maxFps":60,"maxSizeIndex":5,'
            + '"recordBackground":false,"recordFormatIndex":0,"recordPath":"","recordScreen":false,'
            + '"reverseConnect":true,"showFPS":false,"simpleMode":false,"windowOnTop":false}'

        function child(name) {
            var found = findChild(dialog.contentItem, name);
            verify(found !== null, name);
            return found;
        }

        // Stores `changes` over the defaults, then opens the dialog as the menu does.
        function openWith(changes) {
            var config = JSON.parse(defaults);
            for (var key in changes)
                config[key] = changes[key];
            deviceConfig.setUserBootConfigQml(JSON.stringify(config));
            dialog.init();
            main_window.showDialog(dialog);
            waitForRendering(dialog.contentItem);
        }

        function typeBitRate(text) {
            var input = child("bitRateInput");
            mouseClick(input);
            input.text = "";
            for (var i = 0; i < text.length; ++i)
                keyClick(text[i]);
        }

        // Opens a drop-down's list and clicks the entry at `index`.
        function choose(fieldName, index) {
            mouseClick(child(fieldName));
            var popup = child("listPopup");
            tryCompare(popup, "isOpen", true);
            var list = child("popupList");
            tryVerify(function() { return list.itemAtIndex(index) !== null }, 2000, "entry " + index);
            mouseClick(list.itemAtIndex(index));
            tryCompare(popup, "visible", false, 2000);
        }

        function save() {
            mouseClick(child("saveButton"));
            compare(dialog.visible, false);
        }

        function cleanup() {
            dialog.visible = false;
        }

        // Runs first (test functions run in name order): the store is still empty.
        function test_a_noStoredConfiguration() {
            verify(!testSupport.fileExists(testSupport.userBootConfigPath()));
            dialog.init();
            compare(child("resolutionField").text, "original");
            compare(child("bitRateInput").text, "64");
            compare(child("fpsField").text, "60");
            verify(!testSupport.fileExists(testSupport.userBootConfigPath()), "opening writes nothing");
        }

        function test_bitRateRules_data() {
            return [
                { tag: "zero", typed: "0", text: "1", warning: "Min 1" },
                { tag: "above", typed: "150", text: "100", warning: "Max 100" },
                { tag: "upper limit", typed: "100", text: "100", warning: "" },
                { tag: "lower limit", typed: "1", text: "1", warning: "" },
                { tag: "in range", typed: "64", text: "64", warning: "" },
                { tag: "letters refused", typed: "a8", text: "8", warning: "" },
            ];
        }
        function test_bitRateRules(data) {
            openWith({});
            typeBitRate(data.typed);
            compare(child("bitRateInput").text, data.text);
            var warning = child("bitRateWarning");
            compare(warning.visible, data.warning !== "");
            if (data.warning !== "")
                compare(warning.text, data.warning);
        }

        function test_warningGoneAfterFiveSeconds() {
            openWith({});
            typeBitRate("0");
            var warning = child("bitRateWarning");
            verify(warning.visible);
            var shown = Date.now();
            tryCompare(warning, "visible", false, 8000);
            verify(Date.now() - shown >= 4500, "the warning stays about 5 s");
        }

        function test_saveStoresTheChoices() {
            openWith({ keepAlive: true, reverseConnect: false, recordPath: "/rec", lockOrientationIndex: 2,
                       recordFormatIndex: 1 });
            typeBitRate("8");
            choose("resolutionField", 2);
            compare(child("resolutionField").text, "640P");
            choose("fpsField", 0);
            compare(child("fpsField").text, "30");
            save();
            var expected = {
                "common/BitRate": "8000000", "common/MaxSizeIndex": "2", "common/MaxFps": "30",
                "common/LockDirectionIndex": "0", "common/RecordFormatIndex": "0",
                "common/KeepAlive": "true", "common/ReverseConnect": "false", "common/RecordPath": "/rec",
                "common/AutoUpdateDevice": "true", "common/ShowFPS": "false"
            };
            for (var key in expected)
                compare(testSupport.userBootValue(key), expected[key], key);
        }

        // Stored values outside the lists: what the fields show and what a plain Save stores.
        function test_storedValuesOutsideTheLists_data() {
            return [
                { tag: "size index too large", stored: { maxSizeIndex: 9 }, resolution: "original",
                  key: "common/MaxSizeIndex", saved: "5" },
                { tag: "negative size index", stored: { maxSizeIndex: -2 }, resolution: "320P",
                  key: "common/MaxSizeIndex", saved: "0" },
                { tag: "frame rate not in the list", stored: { maxFps: 50 }, fps: "50",
                  key: "common/MaxFps", saved: "60" },
                { tag: "no frame rate", stored: { maxFps: 0 }, fps: "60", key: "common/MaxFps", saved: "60" },
                { tag: "empty bit rate keeps the stored one", stored: { bitRate: 12000000 }, bitRate: "",
                  key: "common/BitRate", saved: "12000000" },
            ];
        }
        function test_storedValuesOutsideTheLists(data) {
            openWith(data.stored);
            if (data.resolution !== undefined)
                compare(child("resolutionField").text, data.resolution);
            if (data.fps !== undefined)
                compare(child("fpsField").text, data.fps);
            if (data.bitRate !== undefined)
                child("bitRateInput").text = data.bitRate;
            save();
            compare(testSupport.userBootValue(data.key), data.saved);
        }

        function test_choosingTheSelectedFrameRateChangesNothing() {
            openWith({ maxFps: 50 });
            choose("fpsField", 2); // "60", already selected for the unlisted 50
            compare(child("fpsField").text, "50");
            choose("fpsField", 4);
            compare(child("fpsField").text, "120");
            save();
            compare(testSupport.userBootValue("common/MaxFps"), "120");
        }

        function test_popupMarksTheCurrentEntryAndTheCoverCloses() {
            openWith({ maxSizeIndex: 3 });
            mouseClick(child("resolutionField"));
            var popup = child("listPopup");
            tryCompare(popup, "isOpen", true);
            compare(popup.currentIndex, 3);
            compare(child("popupList").count, 6);
            verify(child("resolutionField").active);
            mouseClick(popup, 2, 2); // the cover, away from the list
            tryCompare(popup, "visible", false, 2000);
            compare(child("resolutionField").text, "720P");
            verify(!child("resolutionField").active);
        }

        function test_cancelLeavesTheStoreUntouched_data() {
            return [ { tag: "cancel button", how: "cancel" }, { tag: "system close", how: "close" } ];
        }
        function test_cancelLeavesTheStoreUntouched(data) {
            openWith({ bitRate: 20000000, maxSizeIndex: 1, maxFps: 45 });
            var before = testSupport.readFile(testSupport.userBootConfigPath());
            typeBitRate("99");
            choose("resolutionField", 4);
            choose("fpsField", 4);
            if (data.how === "cancel")
                mouseClick(child("cancelButton"));
            else
                dialog.close();
            compare(dialog.visible, false);
            compare(testSupport.readFile(testSupport.userBootConfigPath()), before);
            dialog.init();
            compare(child("bitRateInput").text, "20");
            compare(child("resolutionField").text, "480P");
            compare(child("fpsField").text, "45");
        }

        // The resume and sound settings live in phoneStreams: Save hands the box's state over,
        // Cancel not.
        function test_streamSetting_data() {
            return [
                { tag: "resume switched off and saved", box: "resumeBox", key: "resumeAutomatically", from: true, save: true },
                { tag: "resume switched off and cancelled", box: "resumeBox", key: "resumeAutomatically", from: true, save: false },
                { tag: "sound switched on and saved", box: "phoneSoundBox", key: "phoneSound", from: false, save: true },
                { tag: "sound switched on and cancelled", box: "phoneSoundBox", key: "phoneSound", from: false, save: false }
            ];
        }
        function test_streamSetting(data) {
            phoneStreams[data.key] = data.from;
            openWith({});
            var box = child(data.box);
            compare(box.checked, data.from);
            mouseClick(box);
            compare(box.checked, !data.from);
            if (data.save)
                save();
            else
                mouseClick(child("cancelButton"));
            var stored = data.save ? !data.from : data.from;
            compare(phoneStreams[data.key], stored);
            dialog.init();
            compare(box.checked, stored);
            phoneStreams[data.key] = data.from;
        }

        function test_bodyWidthFollowsTheLanguage() {
            main_window.gLanguageIndex = 0;
            compare(dialog.width, 480 + 2 * dialog.shadowMargin);
            main_window.gLanguageIndex = 10;
            compare(dialog.width, 432 + 2 * dialog.shadowMargin);
            main_window.gLanguageIndex = 0;
        }
    }
}
