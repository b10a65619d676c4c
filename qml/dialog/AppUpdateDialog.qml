import QtQuick 2.14
import "../widget"

// Shows a running update check and its result. The main window shows and hides it
// (showDialog, closeDialog); a check is started by checking() and answered by noUpdate(),
// newVersion() or checkFailed() (no check was possible: `reason` says why). The content's
// state is "checking", "noUpdate", "newVersion" or "checkFailed".
DialogFrame {
    id: root

    property bool isMust: false
    property string newUrl: ""
    property string newVersionStr: ""
    // Why the last check could not be made, shown in the "checkFailed" state.
    property string failReason: ""
    property string currentVersion: "V" + main_window.gAppVersion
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

    function checkFailed(reason) {
        root.failReason = reason;
        content.state = "checkFailed";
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
    bodyWidth: 576

    onCloseRequested: root.closeClicked()

    Item {
        id: content
        width: parent.width
        height: buttons.y + buttons.height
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
                    : content.state === "checkFailed" ? root.failReason
                    : qsTr("Checking for updates, please wait.")
        }

        // Both buttons are as wide as the wider of 120 and the longer caption plus 32.
        TextMetrics {
            id: captionMetrics
            font: rightButton.textItem.font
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
                            : content.state === "noUpdate" || content.state === "checkFailed" ? qsTr("OK")
                            : qsTr("Cancel")
                onClicked: root.rightButtonClicked()

                // While the check runs, a turning mark in front of "Cancel" says so.
                XImage {
                    id: busyIndicator
                    visible: content.state === "checking"
                    width: 16
                    height: 16
                    anchors.right: rightButton.textItem.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    groupName: "button_loading_icon"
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
        }
    }
}
