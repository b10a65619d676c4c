.pragma library
// Pure rules of the window shell, kept apart from the documents so they can be tested alone.

var maxShadowWidth = 8
var windowsShadowWidth = 5

// The drop-shadow margin: only the frameless Windows shell draws a shadow. A stored text
// overrides the default with its leading integer, clamped to 0..maxShadowWidth; a text that
// does not start with a number counts as 0.
function shadowWidth(isWinOS, storedText) {
    if (!isWinOS)
        return 0
    var text = storedText === undefined || storedText === null ? "" : String(storedText)
    if (text === "")
        return windowsShadowWidth
    var value = parseInt(text, 10)
    if (isNaN(value) || value <= 0)
        return 0
    return Math.min(value, maxShadowWidth)
}

// Where the main menu opens, relative to the main window's origin. The frameless shell puts
// it under the menu button at a fixed place; with the system frame the menu button is the
// bar's last one, so the menu's right edge lines up with the button's instead.
function menuOrigin(isWinOS, buttonRight, menuWidth) {
    if (isWinOS)
        return { x: 682, y: 36 }
    return { x: buttonRight - menuWidth, y: 36 }
}

// A dialog's top edge: centred on the main window, but never above the top of its screen,
// where its title bar could not be reached (the settings dialog is taller than the window).
function dialogTop(mainY, mainHeight, dialogHeight, screenTop) {
    return Math.max(screenTop, mainY + Math.round((mainHeight - dialogHeight) / 2))
}
