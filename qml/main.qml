import QtQuick 2.14
import QtQuick.Window 2.14
import Toou2D 1.0
import "manager"
import "pages"

// The main window: the device list page over the device registry.
Window {
    id: mainWindow
    width: 960
    height: 640
    visible: true
    title: qsTr("Tavimo")

    property int gLanguageIndex: languageTranslator.getLanguageInt(configAgent.getConfig("language", "ChineseSimp"))

    T2DWorld { appThemePaths: ["qrc:/themes/"]; appStartupTheme: "Light"; mouseAreaCursorShape: Qt.PointingHandCursor }

    Connections {
        target: languageTranslator
        function onLanguageChanged(langInt, langStr) { mainWindow.gLanguageIndex = langInt }
    }

    DeviceRegistry { id: deviceRegistry }

    MainLayout {
        anchors.fill: parent
        registry: deviceRegistry
        onToast: console.log("toast: " + text)
    }
}
