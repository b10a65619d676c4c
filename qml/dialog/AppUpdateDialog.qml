import QtQuick 2.14
import QtQuick.Window 2.14
import QtGraphicalEffects 1.14
import "../widget"

// Shows a running update check and its result. The main window shows and hides it
// (showDialog, closeDialog); a check is started by checking() and answered by noUpdate() or
// newVersion(). The content's state is "checking", "noUpdate" or "newVersion".
Window {
    id: root

    property bool isMust: false
    property string newUrl: ""
    property string newVersionStr: ""
    property string currentVersion: "V" + main_window.gAppVersion
    readonly property bool isWinOS: Qt.platform.os === "windows" || Qt.platform.os === "winrt"
    readonly property int shadowRoom: isWinOS ? 8 : 0
    // The content's state, for the main window and the tests.
    readonly property alias state: content.state

    signal gotoNewVersionUrl(var url)

    function checking() {
        content.state = "checking";
        main_window.checkUpdateStart();
    }

    function noUpdate() {
        content.state = "noUpdate";
    }

    function newVersion(version, url, des, must) {
        root.isMust = must === true;
        root.newVersionStr = version;
        root.newUrl = url;
        content.state = "newVersion";
    }

    // A mandatory update leaves no way back into the program: it closes as if the user had
    // pressed the main window's close button.
    function mustUpdateCheck() {
        if (!root.isMust)
            return;
        console.log("Click close app");
        main_window.exitClick();
    }

    function rightButtonClicked() {
        main_window.closeDialog(root);
        if (content.state === "newVersion") {
            root.gotoNewVersionUrl(root.newUrl);
            root.mustUpdateCheck();
        }
    }

    function leftButtonClicked() {
        main_window.closeDialog(root);
        root.mustUpdateCheck();
    }

    function closeClicked() {
        main_window.closeDialog(root);
        if (content.state === "newVersion")
            root.mustUpdateCheck();
    }

    title: qsTr("Tavimo")
    modality: Qt.ApplicationModal
    flags: isWinOS ? (Qt.Dialog | Qt.FramelessWindowHint) : Qt.Dialog
    color: isWinOS ? "transparent" : "#9ED337"
    width: body.width + 2 * shadowRoom
    height: body.height + 2 * shadowRoom
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    visible: false

    onClosing: function(close) {
        close.accepted = false;
        root.closeClicked();
    }

    DropShadow {
        visible: root.isWinOS
        anchors.fill: body
        source: body
        color: "#22000000"
        radius: 8
        samples: 17
    }

    XRectangle {
        id: body
        x: root.shadowRoom
        y: root.shadowRoom
        width: 576
        height: titleBar.height + content.height + 16
        groupName: "main_dialog_layout_bg"

        DialogTitleBar {
            id: titleBar
            width: parent.width
            title: root.title
            onCloseClicked: root.closeClicked()
        }

        Rectangle {
            id: content
            x: 16
            y: titleBar.height
            width: parent.width - 32
            height: buttons.y + buttons.height + 24
            radius: body.radius
            color: "#ffffff"
            state: "checking"

            XImage {
                id: icon
                x: 24
                y: 24
                width: 60
                height: 60
                groupName: "dialog_update_icon"
            }

            XText {
                id: productName
                x: icon.x + icon.width + 20
                y: icon.y
                width: parent.width - x - 24
                groupName: "style_dark_18_bold"
                text: qsTr("Tavimo")
                wrapMode: Text.WordWrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            XText {
                id: message
                objectName: "updateMessage"
                x: productName.x
                y: productName.y + productName.height + 8
                width: productName.width
                groupName: "style_dark_14_regular"
                wrapMode: Text.WordWrap
                text: content.state === "newVersion"
                      ? qsTr("Detected a new version update. New version: %1").arg(root.newVersionStr)
                      : content.state === "noUpdate"
                        ? qsTr("You are using the latest version: %1").arg(root.currentVersion)
                        : qsTr("Checking for updates, please wait.")
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            // Both buttons are as wide as the wider of 120 and the longer caption plus 32.
            TextMetrics {
                id: captionMetrics
                font.pixelSize: 14
                font.weight: Font.DemiBold
                text: leftButton.buttonText.length > rightButton.buttonText.length
                      ? leftButton.buttonText : rightButton.buttonText
            }

            Item {
                id: buttons
                readonly property int buttonWidth: Math.max(120, Math.ceil(captionMetrics.advanceWidth) + 32)
                width: parent.width
                height: 32
                y: Math.max(message.y + message.height, icon.y + icon.height) + 32

                XButton {
                    id: rightButton
                    objectName: "rightButton"
                    width: buttons.buttonWidth
                    height: 32
                    anchors.right: parent.right
                    anchors.rightMargin: 24
                    buttonText: content.state === "newVersion" ? qsTr("Update")
                                : content.state === "noUpdate" ? qsTr("OK") : qsTr("Cancel")
                    onClicked: root.rightButtonClicked()
                }

                XButton {
                    id: leftButton
                    objectName: "leftButton"
                    visible: content.state === "newVersion"
                    width: buttons.buttonWidth
                    height: 32
                    anchors.right: rightButton.left
                    anchors.rightMargin: 16
                    minorButton: true
                    buttonText: qsTr("Cancel")
                    onClicked: root.leftButtonClicked()
                }

                // The check runs in the background: a turning mark beside "Cancel" says so.
                XImage {
                    id: busyIndicator
                    visible: content.state === "checking"
                    width: 20
                    height: 20
                    anchors.right: rightButton.left
                    anchors.rightMargin: 12
                    anchors.verticalCenter: rightButton.verticalCenter
                    groupName: "button_loading_icon"
                    Accessible.role: Accessible.Animation
                    Accessible.name: qsTr("Checking")
                    RotationAnimation on rotation {
                        running: busyIndicator.visible
                        from: 0
                        to: 360
                        duration: 1000
                        loops: Animation.Infinite
                    }
                }
            }
        }
    }
}
