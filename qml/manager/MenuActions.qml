import QtQuick 2.14
import "../dialog"
import "links.js" as Links

// What the main menu's entries do. The dialogs it opens are handed in by the main window.
QtObject {
    id: root

    property var mainWindow
    property var messageBox
    property var aboutDialog
    property var settingsDialog
    property var updateDialog
    readonly property int supportBoxId: 5

    function run(index) {
        switch (index) {
        case MenuDialog.Menu_Setting:
            settingsDialog.init()
            mainWindow.showDialog(settingsDialog)
            break
        case MenuDialog.Menu_Language:
            languageTranslator.loadLanguage(mainWindow.gLanguageIndex === 0 ? "ChineseSimp" : "English")
            break
        case MenuDialog.Menu_Support:
            showSupport()
            break
        case MenuDialog.Menu_UserGuid:
            mainWindow.openUrlExternally(Links.userGuideUrl)
            break
        case MenuDialog.Menu_CheckForUpdates:
            // Shown first: a check that ends at once (no update address) answers only a
            // visible dialog, and would leave a hidden one checking for ever.
            mainWindow.showDialog(updateDialog)
            updateDialog.checking()
            break
        case MenuDialog.Menu_About:
            mainWindow.showDialog(aboutDialog)
            break
        }
    }

    function showSupport() {
        messageBox.boxId = supportBoxId
        messageBox.icon.groupName = "dialog_info_icon"
        // Bound, so the open box follows a change of language.
        messageBox.title = Qt.binding(function() { return qsTr("Support") })
        messageBox.tips = Qt.binding(function() { return qsTr("Please join QQ group: %1").arg(Links.supportContact) })
        messageBox.leftButton.buttonText = ""
        messageBox.rightButton.buttonText = Qt.binding(function() { return qsTr("OK") })
        mainWindow.showDialog(messageBox)
    }
}
