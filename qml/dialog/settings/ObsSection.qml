import QtQuick 2.14
import ObsOutcome 1.0
import "../../widget"
import "../../manager"

// The OBS part of the settings: the address of OBS's WebSocket server and its password, and
// "Test connection", which says what it found. The password is never shown again once saved:
// the field stays empty and an empty field keeps the stored password.
Rectangle {
    id: section

    readonly property string address: hostInput.text.trim() + ":" + portInput.text
    readonly property int portNumber: parseInt(portInput.text, 10) || 4455

    function load() {
        hostInput.text = obsLink.host
        portInput.text = String(obsLink.port)
        passwordInput.text = ""
        result.text = ""
        testButton.loading = false
    }

    function save() {
        obsLink.saveServer(hostInput.text, portNumber, passwordInput.text, true)
        passwordInput.text = ""
    }

    function dropFocus() {
        hostInput.dropFocus()
        portInput.dropFocus()
        passwordInput.dropFocus()
    }

    color: "transparent"
    border.width: 1
    border.color: "#eeeeee"
    radius: 8
    height: column.height + 32

    ObsMessages { id: messages }

    Connections {
        target: obsLink
        function onConnectionTested(outcome, detail) {
            testButton.loading = false
            result.ok = outcome === ObsOutcome.OK
            result.text = result.ok ? qsTr("Connected to OBS %1").arg(detail)
                                    : messages.failureText(outcome, detail, section.address)
        }
    }

    Column {
        id: column
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 8

        XText {
            groupName: "style_dark_14_bold"
            text: qsTr("OBS WebSocket server")
        }

        Item {
            width: parent.width
            height: 32
            XText {
                anchors.verticalCenter: parent.verticalCenter
                groupName: "style_dark_14_regular"
                text: qsTr("Address:")
            }
            XInputBox {
                id: hostInput
                objectName: "obsHostInput"
                anchors.right: colon.left
                anchors.rightMargin: 4
                width: 220 - 4 - colon.width - 4 - portInput.width
                height: 32
                placeholderText: "127.0.0.1"
                Accessible.name: qsTr("OBS address")
            }
            XText {
                id: colon
                anchors.right: portInput.left
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                groupName: "style_dark_14_regular"
                text: ":"
            }
            XInputBox {
                id: portInput
                objectName: "obsPortInput"
                anchors.right: parent.right
                width: 64
                height: 32
                placeholderText: "4455"
                maximumLength: 5
                validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
                Accessible.name: qsTr("OBS port")
            }
        }

        Item {
            width: parent.width
            height: 32
            XText {
                anchors.verticalCenter: parent.verticalCenter
                groupName: "style_dark_14_regular"
                text: qsTr("Password:")
            }
            XInputBox {
                id: passwordInput
                objectName: "obsPasswordInput"
                anchors.right: parent.right
                width: 220
                height: 32
                textField.echoMode: TextInput.Password
                placeholderText: obsLink.hasPassword ? (obsLink.keyringMissing ? qsTr("Kept until Tavimo closes")
                                                                                : qsTr("Kept in the system keyring"))
                                                     : qsTr("OBS's Server Password")
                Accessible.name: qsTr("OBS password")
                // Never read the password out.
                Accessible.description: ""
            }
        }

        XText {
            width: parent.width
            visible: obsLink.keyringMissing
            groupName: "style_red_14_semibold"
            font.pixelSize: 12
            wrapMode: Text.WordWrap
            text: qsTr("No system keyring was found, so Tavimo keeps the password only until it closes and asks for it again next time.")
        }

        Row {
            spacing: 12
            XButton {
                id: testButton
                objectName: "obsTestButton"
                width: Math.max(140, testButton.textItem.implicitWidth + 32)
                height: 32
                minorButton: true
                buttonText: qsTr("Test connection")
                onClicked: {
                    loading = true
                    result.text = ""
                    obsLink.testConnection(hostInput.text, section.portNumber, passwordInput.text)
                }
            }
        }

        XText {
            id: result
            objectName: "obsTestResult"
            property bool ok: false
            width: parent.width
            visible: text !== ""
            groupName: ok ? "style_color_14_semibold" : "style_red_14_semibold"
            wrapMode: Text.WordWrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
