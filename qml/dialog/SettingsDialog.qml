import QtQuick 2.14
import "../widget"
import "settings"
import "settings/generalsettings.js" as Rules

// The stream settings a phone's next start uses: size limit, bit rate and frame-rate limit.
// init() loads them from deviceConfig each time the dialog opens; Save writes the whole
// configuration back. Shown and hidden through the main window (showDialog, closeDialog).
DialogFrame {
    id: root

    property var generalConfig: null
    property int resolutionIndex: 0
    property int maxFpsIndex: 0
    property int lockDirectionIndex: 0
    property int recordingFormatIndex: 0
    property alias resolutionListmode: resolutionModel
    property alias maxFpsListmode: fpsModel
    // What the frame-rate field shows: the stored value, even when it is not in the list.
    property string maxFpsText: "60"
    // Whether a stream comes back by itself with its phone (phoneStreams keeps it).
    property bool resumeStreams: true
    // Whether the next starts put the phone's sound into the stream (phoneStreams keeps it).
    property bool phoneSound: false


    function init() {
        var text = deviceConfig.getUserBootConfigQml();
        console.log("Get General Setting Config : " + text);
        var controls = Rules.controlsFromConfig(text);
        if (controls === null) {
            console.log("General Setting is Not a valid Json String");
            return;
        }
        root.generalConfig = controls.config;
        bitRateInput.text = controls.bitRateText;
        root.resolutionIndex = controls.resolutionIndex;
        root.maxFpsText = controls.fpsText;
        root.maxFpsIndex = controls.fpsIndex;
        root.resumeStreams = phoneStreams.resumeAutomatically;
        root.phoneSound = phoneStreams.phoneSound;
        warning.hide();
        obsSection.load();
    }

    function saveConfig() {
        var config = Rules.configToSave(root.generalConfig || {}, bitRateInput.text,
                                        root.resolutionIndex, root.maxFpsIndex);
        deviceConfig.setUserBootConfigQml(JSON.stringify(config));
        obsSection.save();
        phoneStreams.resumeAutomatically = root.resumeStreams;
        phoneStreams.phoneSound = root.phoneSound;
    }

    function closeDialog() {
        warning.hide();
        popup.close();
        main_window.closeDialog(root);
    }

    function labelsOf(model) {
        var labels = [];
        for (var i = 0; i < model.count; ++i)
            labels.push(model.get(i).label);
        return labels;
    }

    title: qsTr("General Settings")
    bodyWidth: main_window.gLanguageIndex === 0 ? 480 : 432
    // Room above and below the body for the lists that drop down (a list opens upwards
    // when there is not enough below).
    extraRoom: frameless ? 46 : 16

    onVisibleChanged: {
        bitRateInput.dropFocus();
        obsSection.dropFocus();
        popup.close();
    }
    onCloseRequested: root.closeDialog()

    ListModel {
        id: resolutionModel
        ListElement { label: "320P"; maxSize: 640 }
        ListElement { label: "480P"; maxSize: 720 }
        ListElement { label: "640P"; maxSize: 1080 }
        ListElement { label: "720P"; maxSize: 1280 }
        ListElement { label: "1080P"; maxSize: 1920 }
        ListElement { label: QT_TR_NOOP("original"); maxSize: 0 }
    }

    ListModel {
        id: fpsModel
        ListElement { label: "30"; value: 30 }
        ListElement { label: "45"; value: 45 }
        ListElement { label: "60"; value: 60 }
        ListElement { label: "90"; value: 90 }
        ListElement { label: "120"; value: 120 }
    }

    // A click anywhere on the dialog takes the focus from the bit-rate input; it lies under
    // the body, so it gets the clicks no control takes.
    MouseArea {
        z: -1
        Component.onCompleted: parent = root.contentItem
        anchors.fill: parent
        onClicked: {
            bitRateInput.dropFocus();
            obsSection.dropFocus();
        }
    }

    Rectangle {
        id: rows
        x: 16
        y: 28
        width: parent.width - 32
        height: 16 + 3 * 32 + 3 * 8 + 20 + 8 + 20 + 4 + soundHint.height + 16
        color: "transparent"
        border.width: 1
        border.color: "#eeeeee"
        radius: 8

        XText {
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: resolutionField.verticalCenter
            groupName: "style_dark_14_bold"
            text: qsTr("Resolution:")
        }
        XDropDown {
            id: resolutionField
            objectName: "resolutionField"
            anchors.right: parent.right
            anchors.rightMargin: 16
            y: 16
            text: qsTranslate("SettingsDialog", resolutionModel.get(root.resolutionIndex).label)
            accessibleName: qsTr("Resolution:")
            active: popup.isOpen && popup.anchorItem === resolutionField
            onOpened: popup.openFor(resolutionField, root.labelsOf(resolutionModel), root.resolutionIndex)
        }

        XText {
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: bitRateInput.verticalCenter
            groupName: "style_dark_14_bold"
            text: qsTr("Bit Rate:")
        }
        XText {
            id: warning
            objectName: "bitRateWarning"
            function show(message) {
                text = message;
                visible = true;
                warningTimer.restart();
            }
            function hide() {
                warningTimer.stop();
                visible = false;
            }
            visible: false
            anchors.right: bitRateInput.left
            anchors.rightMargin: 8
            anchors.verticalCenter: bitRateInput.verticalCenter
            groupName: "style_red_14_semibold"
        }
        Timer {
            id: warningTimer
            interval: 5000
            onTriggered: warning.visible = false
        }
        XInputBox {
            id: bitRateInput
            objectName: "bitRateInput"
            anchors.right: parent.right
            anchors.rightMargin: 16
            y: resolutionField.y + 32 + 8
            width: 220
            height: 32
            placeholderText: qsTr("Please input 1-100.")
            validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
            textField.rightPadding: unit.width + 16
            Accessible.name: qsTr("Bit Rate:")
            onTextChanged: {
                var ruled = Rules.bitRateRule(text);
                if (ruled.warning === "min")
                    warning.show(qsTr("Min 1"));
                else if (ruled.warning === "max")
                    warning.show(qsTr("Max 100"));
                if (ruled.text !== text)
                    text = ruled.text;
            }
            XText {
                id: unit
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                groupName: "style_light_14_semibold"
                text: "Mbps"
            }
        }

        XText {
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: fpsField.verticalCenter
            groupName: "style_dark_14_bold"
            text: qsTr("Max FPS")
        }
        XDropDown {
            id: fpsField
            objectName: "fpsField"
            anchors.right: parent.right
            anchors.rightMargin: 16
            y: bitRateInput.y + 32 + 8
            text: root.maxFpsText
            accessibleName: qsTr("Max FPS")
            active: popup.isOpen && popup.anchorItem === fpsField
            onOpened: popup.openFor(fpsField, root.labelsOf(fpsModel), root.maxFpsIndex)
        }
 
        Row {
            id: resumeRow
            anchors.left: parent.left
            anchors.leftMargin: 16
            y: fpsField.y + 32 + 8
            height: 20
            spacing: 8
            XCheckbox {
                id: resumeBox
                objectName: "resumeBox"
                anchors.verticalCenter: parent.verticalCenter
                checked: root.resumeStreams
                Accessible.name: qsTr("Resume streams automatically")
                onClicked: root.resumeStreams = !root.resumeStreams
            }
            // The label toggles too; a screen reader and the keyboard have the box already.
            XText {
                anchors.verticalCenter: parent.verticalCenter
                groupName: "style_dark_14_bold"
                text: qsTr("Resume streams automatically")
                enableMouse: true
                activeFocusOnTab: false
                Accessible.ignored: true
                onClicked: root.resumeStreams = !root.resumeStreams
            }
        }

        Row {
            id: soundRow
            anchors.left: parent.left
            anchors.leftMargin: 16
            y: resumeRow.y + 20 + 8
            height: 20
            spacing: 8
            XCheckbox {
                objectName: "phoneSoundBox"
                anchors.verticalCenter: parent.verticalCenter
                checked: root.phoneSound
                Accessible.name: qsTr("Phone sound in the stream (Android 11 and later)")
                Accessible.description: soundHint.text
                onClicked: root.phoneSound = !root.phoneSound
            }
            // The label toggles too; a screen reader and the keyboard have the box already.
            XText {
                anchors.verticalCenter: parent.verticalCenter
                groupName: "style_dark_14_bold"
                text: qsTr("Phone sound in the stream (Android 11 and later)")
                enableMouse: true
                activeFocusOnTab: false
                Accessible.ignored: true
                onClicked: root.phoneSound = !root.phoneSound
            }
        }
        // Under the label, beside the box.
        XText {
            id: soundHint
            objectName: "phoneSoundHint"
            x: soundRow.x + 28
            y: soundRow.y + soundRow.height + 4
            width: parent.width - x - 16
            wrapMode: Text.WordWrap
            groupName: "style_light_12_regular"
            text: qsTr("Android 11 and 12 phones are silent while their sound is in the stream; Android 13 and later keep playing it.")
        }
    }

    ObsSection {
        id: obsSection
        x: 16
        y: rows.y + rows.height + 16
        width: parent.width - 32
    }

    // Both buttons are as wide as the wider of 108 and the longer caption plus 32.
    TextMetrics {
        id: captionMetrics
        font.pixelSize: 14
        font.weight: Font.DemiBold
        text: cancelButton.buttonText.length > saveButton.buttonText.length
              ? cancelButton.buttonText : saveButton.buttonText
    }

    Row {
        readonly property int buttonWidth: Math.max(108, Math.ceil(captionMetrics.advanceWidth) + 32)
        anchors.horizontalCenter: parent.horizontalCenter
        y: obsSection.y + obsSection.height + 24
        spacing: 16

        XButton {
            id: cancelButton
            objectName: "cancelButton"
            width: parent.buttonWidth
            height: 32
            minorButton: true
            buttonText: qsTr("Cancel")
            onClicked: root.closeDialog()
        }
        XButton {
            id: saveButton
            objectName: "saveButton"
            width: parent.buttonWidth
            height: 32
            buttonText: qsTr("Save")
            onClicked: {
                root.closeDialog();
                root.saveConfig();
            }
        }
    }

    XListPopup {
        id: popup
        objectName: "listPopup"
        // Over the whole window, not inside the body.
        Component.onCompleted: parent = root.contentItem
        translationContext: "SettingsDialog"
        onChosen: {
            if (anchorItem === resolutionField) {
                root.resolutionIndex = index;
            } else if (index !== root.maxFpsIndex) {
                root.maxFpsIndex = index;
                root.maxFpsText = fpsModel.get(index).label;
            }
        }
    }
}
