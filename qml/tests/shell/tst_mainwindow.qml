import QtQuick 2.14
import QtQuick.Window 2.14
import QtTest 1.14

// The real main window, created from the program's resources with the real services.
TestCase {
    id: test
    name: "MainWindow"

    property var win: null

    // Two stand-in dialogs: any window the shell is asked to show.
    Window { id: dialogA; width: 300; height: 200; title: "A" }
    Window { id: dialogB; width: 320; height: 180; title: "B" }
    Component { id: extraPage; Item {} }
    SignalSpy { id: boxSpy }

    function part(name) {
        var found = findChild(win, name)
        verify(found, "main window has " + name)
        return found
    }

    // The item of the open menu whose accessible name is text, or null.
    function menuEntry(text) {
        var menu = part("menuDialog")
        return findByAccessibleName(menu.contentItem, text)
    }
    function findByAccessibleName(item, text) {
        if (item.Accessible && item.Accessible.name === text && item.visible)
            return item
        for (var i = 0; i < item.children.length; ++i) {
            var hit = findByAccessibleName(item.children[i], text)
            if (hit)
                return hit
        }
        return null
    }

    function initTestCase() {
        var component = Qt.createComponent("qrc:/main.qml")
        compare(component.status, Component.Ready, component.errorString())
        win = component.createObject(null)
        verify(win)
        tryVerify(function() { return win.visible && win.opacity === 1 }, 5000, "window opened")
    }

    function cleanupTestCase() {
        languageTranslator.loadLanguage("English")
        win.destroy()
    }

    // Each row starts in one language and switches to the other through the menu.
    function test_languageSwitchFromMenu_data() {
        return [
            { tag: "English to Chinese", start: "English", entry: "English", settings: "设置", next: "简体中文",
              stored: "ChineseSimp" },
            { tag: "Chinese to English", start: "ChineseSimp", entry: "简体中文", settings: "Settings", next: "English",
              stored: "English" }
        ]
    }
    function test_languageSwitchFromMenu(row) {
        languageTranslator.loadLanguage(row.start)
        var menu = part("menuDialog")
        win.openMainMenu()
        tryVerify(function() { return menu.visible }, 3000, "menu open")
        verify(part("mainCover").visible, "cover under the open menu")
        var entry = menuEntry(row.entry)
        verify(entry, "language entry reads " + row.entry)
        mouseClick(entry)
        tryVerify(function() { return !menu.visible }, 3000, "menu closed after a choice")
        verify(!part("mainCover").visible, "cover gone with the menu")
        compare(configAgent.getConfig("language"), row.stored)
        compare(win.gLanguageIndex, row.stored === "English" ? 0 : 10)

        win.openMainMenu()
        tryVerify(function() { return menu.visible }, 3000)
        verify(menuEntry(row.settings), "settings entry reads " + row.settings)
        verify(menuEntry(row.next), "language entry now reads " + row.next)
        mouseClick(part("mainCover"), 5, 300)
        tryVerify(function() { return !menu.visible }, 3000, "a click beside the menu closes it")
        verify(!menu.isShow)
    }

    function test_menuSeparatorIgnoresClicks() {
        var menu = part("menuDialog")
        win.openMainMenu()
        tryVerify(function() { return menu.visible }, 3000)
        var line = findChild(menu.contentItem, "menuSeparator")
        verify(line && line.visible && line.height === 1)
        mouseClick(line, line.width / 2, 0)
        verify(menu.visible, "the separator does not choose anything")
        mouseClick(part("mainCover"), 5, 300)
        tryVerify(function() { return !menu.visible }, 3000)
    }

    function test_toastReplacement() {
        var toast = part("toast")
        win.showToast(true, "first message")
        compare(toast.text, "first message")
        verify(Qt.colorEqual(toast.color, "#20c160"))
        verify(toast.shown)
        var firstShown = Date.now()
        // Let most of the first period pass before the second message arrives.
        tryVerify(function() { return Date.now() - firstShown >= 2000 }, 3000)
        win.showToast(false, "second message")
        var secondShown = Date.now()
        compare(toast.text, "second message")
        verify(Qt.colorEqual(toast.color, "#ee4000"))
        tryVerify(function() { return !toast.shown }, 6000, "toast hides again")
        // Hidden by its own period (3500 ms), not by the first one's, which ended 1500 ms after
        // this. A QML Timer of that length can fire a little early against Date.now() (100 ms
        // seen on a loaded machine), so the bound lies well between the two.
        var shownFor = Date.now() - secondShown
        verify(shownFor >= 3000, "second message stayed " + shownFor + " ms")
    }

    function test_coverWithTwoDialogs_data() {
        return [
            { tag: "closing the later dialog", closeFirst: dialogB, stays: dialogA },
            { tag: "closing the earlier dialog", closeFirst: dialogA, stays: dialogB }
        ]
    }
    function test_coverWithTwoDialogs(row) {
        var cover = part("mainCover")
        // The frameless shell animates dialogs and covers the window under them.
        win.isWinOS = true
        win.showDialog(dialogA)
        win.showDialog(dialogB)
        verify(cover.visible)
        compare(cover.groupName, "main_window_cover")
        compare(dialogB.x, win.x + (win.width - dialogB.width) / 2)
        tryVerify(function() { return dialogA.opacity === 1 && dialogB.opacity === 1 }, 3000, "dialogs shown")
        compare(dialogB.y, win.y + (win.height - dialogB.height) / 2)

        win.closeDialog(row.closeFirst)
        tryVerify(function() { return !row.closeFirst.visible }, 3000, "closed dialog hidden")
        verify(!cover.visible, "cover hidden by the first close")
        verify(row.stays.visible, "the other dialog stays open")

        win.closeDialog(row.stays)
        tryVerify(function() { return !row.stays.visible }, 3000)
        verify(!cover.visible)
        win.isWinOS = false
    }

    function test_dialogsWithSystemFrameShowAtOnce() {
        win.showDialog(dialogA)
        verify(dialogA.visible)
        compare(dialogA.y, win.y + (win.height - dialogA.height) / 2)
        verify(!part("mainCover").visible)
        win.closeDialog(dialogA)
        verify(!dialogA.visible)
    }

    function test_messageBoxWaysOut_data() {
        return [
            { tag: "left button", way: "left", signal: "leftButtonClick" },
            { tag: "right button", way: "right", signal: "rightButtonClick" },
            { tag: "system close request", way: "system", signal: "closeButtonClick" }
        ]
    }
    function test_messageBoxWaysOut(row) {
        var box = part("messageBox")
        box.title = "Question"
        box.tips = "Go on?"
        box.leftButton.buttonText = "No"
        box.leftButton.minorButton = true
        box.rightButton.buttonText = "Yes"
        boxSpy.clear()
        boxSpy.target = box
        boxSpy.signalName = row.signal
        win.showDialog(box)
        tryVerify(function() { return box.visible }, 3000)
        // Clicks reach the box once its window has been drawn.
        waitForRendering(box.contentItem)
        verify(box.leftButton.visible && box.rightButton.visible)
        if (row.way === "left")
            mouseClick(box.leftButton)
        else if (row.way === "right")
            mouseClick(box.rightButton)
        else
            box.close()
        compare(boxSpy.count, 1)
        tryVerify(function() { return !box.visible }, 3000, "every way out closes the box")
        verify(!box.leftButton.minorButton, "a hidden box drops the minor style")
    }

    function test_pageStack() {
        var stack = part("mainStackview")
        var first = stack.currentItem
        compare(stack.depth, 1)
        win.popPage()
        compare(stack.depth, 1, "popPage keeps the first page")
        compare(stack.currentItem, first)

        stack.push(extraPage)
        compare(stack.depth, 2)
        win.popPage()
        compare(stack.depth, 1, "popPage pops a second page")
        tryVerify(function() { return !stack.busy }, 3000)
        compare(stack.currentItem, first)

        stack.push(extraPage)
        stack.push(extraPage)
        var content = part("mainWindowCtx")
        win.backHome()
        compare(stack.depth, 1, "backHome returns to the first page")
        tryVerify(function() { return content.opacity < 0.5 }, 3000, "content fades out")
        tryVerify(function() { return content.opacity === 1 && content.scale === 1 }, 3000,
                  "content comes back")
        compare(stack.currentItem, first)
    }
}
