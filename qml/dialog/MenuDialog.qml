import QtQuick 2.14
import QtQuick.Window 2.14
import QtGraphicalEffects 1.14
import "../widget"

// The main menu: a small frameless window of entries under the top bar's menu button.
// Clicking an entry hides the menu and reports the entry's index (MenuItemType). The
// language entry names the language in use, in that language, and switches to the other.
// Shown, it takes the keyboard focus on its first entry; Escape closes it (dismissed()).
Window {
    id: root

    enum MenuItemType {
        Menu_Setting,
        Menu_Language,
        Menu_Line,
        Menu_Support,
        Menu_UserGuid,
        Menu_CheckForUpdates,
        Menu_About
    }

    property int languageIndex: 0
    property bool isShow: false
    readonly property bool hasShadow: Qt.platform.os === "windows" || Qt.platform.os === "winrt"
    readonly property int shadowMargin: hasShadow ? 8 : 1
    readonly property var entries: [
        qsTr("Settings"),
        languageName,
        "",
        qsTr("Support"),
        qsTr("User Guide"),
        qsTr("Check for Updates"),
        qsTr("About")
    ]
    property string languageName: "English"
    property real entryWidth: 138 + 16

    signal menuItemClick(var index)
    // Closed without choosing an entry.
    signal dismissed()

    // Fresh language name and width for the language in use, then show.
    function showStart() {
        loadingData()
        show()
        raise()
        requestActivate()
        var first = list.itemAt(0)
        if (first)
            first.entry.forceActiveFocus()
    }
    function loadingData() {
        languageName = languageIndex === 0 ? "English" : "简体中文"
        var widest = 138
        for (var i = 0; i < list.count; ++i) {
            var entry = list.itemAt(i)
            if (entry)
                widest = Math.max(widest, entry.textWidth)
        }
        entryWidth = widest + 16
    }
    function showDialog() {
        isShow = true
        showStart()
    }
    function hideMenu() {
        isShow = false
        hide()
    }

    width: body.width + 2 * shadowMargin
    height: body.height + 2 * shadowMargin
    visible: false
    color: hasShadow ? "transparent" : "#ffffff"
    flags: Qt.Tool | Qt.FramelessWindowHint
    title: qsTr("Menu")

    Shortcut {
        sequence: StandardKey.Cancel
        enabled: root.isShow
        onActivated: {
            root.hideMenu()
            root.dismissed()
        }
    }

    DropShadow {
        visible: root.hasShadow
        anchors.fill: body
        source: body
        color: "#22000000"
        radius: 8
        samples: 17
    }

    // Without a shadow a thin outline keeps the menu apart from the white page under it.
    Rectangle {
        z: 1
        visible: !root.hasShadow
        anchors.fill: parent
        color: "transparent"
        border.color: "#1f000000"
    }

    XRectangle {
        id: body
        x: root.shadowMargin
        y: root.shadowMargin
        width: root.entryWidth + 16
        height: column.height + 16
        groupName: "main_menu_dialog_bg"

        Accessible.role: Accessible.PopupMenu
        Accessible.name: root.title

        Column {
            id: column
            y: 8
            width: parent.width

            Repeater {
                id: list
                // A count, not the texts: a change of language then renames the entries
                // in place instead of building new ones.
                model: root.entries.length

                Item {
                    readonly property real textWidth: label.implicitWidth
                    readonly property Item entry: entryItem
                    readonly property bool isLine: index === MenuDialog.Menu_Line
                    width: column.width
                    height: isLine ? 1 : 32

                    Rectangle {
                        objectName: parent.isLine ? "menuSeparator" : ""
                        visible: parent.isLine
                        x: 8
                        width: root.entryWidth
                        height: 1
                        color: "#f0f3f5"
                    }

                    XRectangle {
                        id: entryItem
                        visible: !parent.isLine
                        x: 8
                        width: root.entryWidth
                        height: 28
                        anchors.verticalCenter: parent.verticalCenter
                        groupName: "main_window_menu_dialog_bg"
                        enableMouse: !parent.isLine
                        Accessible.role: Accessible.Button
                        Accessible.name: root.entries[index]
                        onClicked: {
                            root.hideMenu()
                            root.menuItemClick(index)
                        }

                        XText {
                            id: label
                            x: 8
                            anchors.verticalCenter: parent.verticalCenter
                            groupName: "style_dark_14_semibold"
                            text: root.entries[index]
                            Accessible.ignored: true
                        }
                    }
                }
            }
        }
    }
}
