import QtQuick 2.14
import QtTest 1.14
import "qrc:/manager/shell.js" as Shell

// The shell's pure rules, without a window.
TestCase {
    name: "ShellRules"

    function test_shadowWidth_data() {
        return [
            { tag: "no setting keeps the Windows default", windows: true, stored: "", width: 5 },
            { tag: "undefined setting keeps the default", windows: true, stored: undefined, width: 5 },
            { tag: "in range", windows: true, stored: "6", width: 6 },
            { tag: "upper bound", windows: true, stored: "8", width: 8 },
            { tag: "above the range", windows: true, stored: "12", width: 8 },
            { tag: "zero", windows: true, stored: "0", width: 0 },
            { tag: "negative", windows: true, stored: "-3", width: 0 },
            { tag: "leading integer of a longer text", windows: true, stored: "7px", width: 7 },
            { tag: "fraction counts its integer part", windows: true, stored: "3.9", width: 3 },
            { tag: "surrounding blanks", windows: true, stored: " 4 ", width: 4 },
            { tag: "huge number", windows: true, stored: "99999999999999999999", width: 8 },
            { tag: "not a number counts as 0", windows: true, stored: "wide", width: 0 },
            { tag: "ignored with the system frame", windows: false, stored: "6", width: 0 },
            { tag: "no shadow with the system frame", windows: false, stored: "", width: 0 }
        ]
    }
    function test_shadowWidth(row) {
        compare(Shell.shadowWidth(row.windows, row.stored), row.width)
    }

    function test_menuOrigin_data() {
        return [
            { tag: "frameless shell: fixed place", windows: true, right: 784, menu: 170, x: 682 },
            { tag: "system frame: under the button's right edge", windows: false, right: 784, menu: 170, x: 614 },
            { tag: "system frame: wider menu moves left", windows: false, right: 784, menu: 230, x: 554 }
        ]
    }
    function test_menuOrigin(row) {
        var origin = Shell.menuOrigin(row.windows, row.right, row.menu)
        compare(origin.x, row.x)
        compare(origin.y, 36)
    }

    function test_dialogTop_data() {
        return [
            { tag: "centred on the window", mainY: 100, main: 480, dialog: 300, top: 0, y: 190 },
            { tag: "taller dialog centred while it fits", mainY: 100, main: 480, dialog: 560, top: 0, y: 60 },
            { tag: "taller dialog kept below the screen's top", mainY: 0, main: 480, dialog: 560, top: 0, y: 0 },
            { tag: "screen that does not start at 0", mainY: 1090, main: 480, dialog: 600, top: 1080, y: 1080 }
        ]
    }
    function test_dialogTop(row) {
        compare(Shell.dialogTop(row.mainY, row.main, row.dialog, row.top), row.y)
    }
}
