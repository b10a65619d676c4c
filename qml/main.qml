import QtQuick 2.14
import QtQuick.Window 2.14

// The first window: shows the product name and the interface language in use.
Window {
    id: mainWindow
    width: 960
    height: 640
    visible: true
    title: qsTr("Tavimo")

    property int gLanguageIndex: languageTranslator.getLanguageInt(configAgent.getConfig("language", "ChineseSimp"))

    Connections {
        target: languageTranslator
        function onLanguageChanged(langInt, langStr) { mainWindow.gLanguageIndex = langInt }
    }

    Column {
        anchors.centerIn: parent
        spacing: 12
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            font.pixelSize: 28
            text: qsTr("Tavimo")
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            font.pixelSize: 16
            text: mainWindow.gLanguageIndex === 0 ? "English" : "简体中文"
        }
    }
}
