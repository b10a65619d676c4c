import QtQuick 2.14
import QtQuick.Window 2.14
import QtGraphicalEffects 1.14
import Toou2D 1.0
import "widget"
import "pages"
import "dialog"
import "manager"
import "manager/shell.js" as Shell
import "manager/links.js" as Links

// The main window: a fixed 800 x 480 layout (top bar, content area with the page stack),
// the cover, the toast and the dialogs. Frameless with its own shadow on Windows; elsewhere
// the system frame, which keeps close and minimise.
Window {
    id: main_window

    readonly property int mainWindowAnimTime: 320
    property bool isWinOS: Qt.platform.os === "windows" || Qt.platform.os === "winrt"
    // Rounded corners only where the window has no system frame around them.
    readonly property int gRadius: isWinOS ? 20 : 0
    property int shadowWidth: Shell.shadowWidth(isWinOS, "")
    readonly property string mainTitle: qsTr("Tavimo")
    readonly property int easingType: Easing.OutQuart
    readonly property string languageKey: "language"
    property int gLanguageIndex: 0
    readonly property string gAppVersion: flvUtils.getVersion()

    signal exitClick()

    width: 800 + 2 * shadowWidth
    height: 480 + 2 * shadowWidth
    // The layout has one size; a larger window would only show empty margins around it.
    minimumWidth: width
    minimumHeight: height
    maximumWidth: width
    maximumHeight: height
    visible: false
    color: "transparent"
    title: mainTitle
    flags: isWinOS ? Qt.Window | Qt.FramelessWindowHint : Qt.Window

    function showDialog(dialog) { dialogs.show(dialog) }
    function closeDialog(dialog) { dialogs.close(dialog) }
    function showToast(isOK, str) { toast.showToast(str, isOK) }
    function popPage() {
        if (mainStackview.depth > 1)
            mainStackview.pop()
    }
    function backHome() {
        mainStackview.pop(null)
        pageFadeOut.restart()
    }
    function openUrlExternally(url) {
        if (url !== undefined && url !== null && String(url) !== "")
            Qt.openUrlExternally(url)
    }
    function exitApp() {
        console.log("Exit App")
        windowAnimation.close()
    }
    function openMainMenu() {
        mainCover.show(true)
        menuDialog.loadingData()
        var origin = Shell.menuOrigin(isWinOS, mainWindowBg.x + topBar.menuButtonRight, menuDialog.width)
        menuDialog.x = main_window.x + origin.x
        menuDialog.y = main_window.y + origin.y
        menuDialog.showDialog()
    }
    function checkUpdateStart() { updateFlow.checkUpdateStart() }

    onExitClick: exitApp()
    // The system frame's close button ends the program the same way as the top bar's.
    onClosing: {
        close.accepted = false
        exitApp()
    }

    Connections {
        target: languageTranslator
        function onLanguageChanged(langInt, langStr) { main_window.gLanguageIndex = langInt }
    }

    T2DWorld {
        appThemePaths: ["qrc:/themes/"]
        appStartupTheme: "Light"
        mouseAreaCursorShape: Qt.PointingHandCursor
    }

    DropShadow {
        visible: main_window.isWinOS
        anchors.fill: mainWindowBg
        scale: mainWindowBg.scale
        source: mainWindowBg
        color: "#22000000"
        radius: 8
        samples: 17
    }

    XRectangle {
        id: mainWindowBg
        width: 800
        height: 480
        anchors.centerIn: parent
        groupName: "main_window_bg"

        XRounded {
            anchors.fill: parent
            radius: main_window.gRadius
            contentItem: LinearGradient {
                start: Qt.point(0, 0)
                end: Qt.point(width, height)
                gradient: Gradient {
                    GradientStop { position: 0; color: "#9ED337" }
                    GradientStop { position: 1; color: "#283D39" }
                }
            }
        }

        TopBar {
            id: topBar
            width: parent.width
            anchors.top: parent.top
            title: main_window.mainTitle
            showWindowButtons: main_window.isWinOS
            onMenuButtonClick: main_window.openMainMenu()
            onMiniButtonClick: main_window.showMinimized()
            onCloseButtonClick: {
                console.log("Click close app")
                main_window.exitClick()
            }
            onDragStarted: main_window.startSystemMove()
        }

        XRectangle {
            id: mainWindowCtx
            objectName: "mainWindowCtx"
            width: 800 - 2 * 16
            height: 480 - 40 - 16
            anchors.top: topBar.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            groupName: "main_content_bg"

            XStackView {
                id: mainStackview
                objectName: "mainStackview"
                anchors.fill: parent
                clip: true
                initialItem: MainLayout {
                    onToast: main_window.showToast(isOk, text)
                    onObsSettingsWanted: menuActions.run(MenuDialog.Menu_Setting)
                }
            }

            // Fades the content out towards the first page and back in again, so the
            // window is never left without its content.
            SequentialAnimation {
                id: pageFadeOut
                ParallelAnimation {
                    NumberAnimation { target: mainWindowCtx; property: "opacity"; from: 1; to: 0; duration: main_window.mainWindowAnimTime; easing.type: main_window.easingType }
                    NumberAnimation { target: mainWindowCtx; property: "scale"; from: 1; to: 0.8; duration: main_window.mainWindowAnimTime; easing.type: main_window.easingType }
                }
                ParallelAnimation {
                    NumberAnimation { target: mainWindowCtx; property: "opacity"; to: 1; duration: main_window.mainWindowAnimTime; easing.type: main_window.easingType }
                    NumberAnimation { target: mainWindowCtx; property: "scale"; to: 1; duration: main_window.mainWindowAnimTime; easing.type: main_window.easingType }
                }
            }
        }

        MainCover {
            id: mainCover
            objectName: "mainCover"
            anchors.fill: parent
            onClicked: {
                if (menuDialog.isShow)
                    menuDialog.hideMenu()
                mainCover.hide()
            }
        }
    }


    MToast {
        id: toast
        objectName: "toast"
        anchors.fill: parent
    }

    DialogProtocol {
        id: dialogs
        mainWindow: main_window
        cover: mainCover
        animated: main_window.isWinOS
    }

    WindowAnimation {
        id: windowAnimation
        window: main_window
        scaled: mainWindowBg
        duration: main_window.mainWindowAnimTime
        onOpened: {
            main_window.gLanguageIndex = languageTranslator.getLanguageInt(
                        configAgent.getConfig(main_window.languageKey, "ChineseSimp"))
            main_window.checkUpdateStart()
        }
        onClosed: Qt.quit()
    }

    MenuDialog {
        id: menuDialog
        objectName: "menuDialog"
        languageIndex: main_window.gLanguageIndex
        onMenuItemClick: {
            mainCover.hide()
            menuActions.run(index)
        }
        onDismissed: {
            mainCover.hide()
            // Without an item named, the window can come back active with none focused, and
            // Tab then reaches nothing.
            topBar.focusMenuButton()
            main_window.requestActivate()
        }
    }

    MenuActions {
        id: menuActions
        mainWindow: main_window
        messageBox: messageBox
        aboutDialog: aboutDialog
        updateDialog: appUpdateDialog
        settingsDialog: generalSettingDialog
    }

    MessageBox {
        id: messageBox
        objectName: "messageBox"
    }

    AboutDialog {
        id: aboutDialog
        objectName: "aboutDialog"
        version: main_window.gAppVersion
        webAddress: Links.webAddress
        onLinkClicked: main_window.openUrlExternally(Links.webAddress)
    }

    SettingsDialog {
        id: generalSettingDialog
        objectName: "generalSettingDialog"
    }

    AppUpdateDialog {
        id: appUpdateDialog
        objectName: "appUpdateDialog"
        onGotoNewVersionUrl: main_window.openUrlExternally(url)
    }

    UpdateFlow {
        id: updateFlow
        dialog: appUpdateDialog
    }

    // The scripts' one way to run outside commands and read their JSON lines.
    InterfaceManager {
        id: interfaceManager
    }

    Component.onCompleted: {
        console.log("App Version:", gAppVersion)
        windowAnimation.open()
        var storedShadow = isWinOS ? configAgent.getConfig("shadowWidth", "") : ""
        if (storedShadow !== "") {
            shadowWidth = Shell.shadowWidth(isWinOS, storedShadow)
            console.log("set shadowWidth:", storedShadow, shadowWidth)
        }
        console.log("screenCapturePath:", utils.screenCaptureDir("capture"))
    }
}
