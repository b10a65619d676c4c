import QtQuick 2.14
import QtQuick.Controls 2.14
import QtGraphicalEffects 1.14

// The list that drops down under a drop-down field, with a transparent cover over the rest of
// the window: a click on an entry reports it with `chosen(index)` and closes; a click on the
// cover only closes. Opening slides 16 px down into place while fading in, closing the
// reverse (300 ms). Entry labels are translated in `translationContext`. A `note` under the
// entries says why an entry one might look for is not there; it cannot be chosen.
// Keyboard: the open list takes the focus; the arrows move the mark, Enter or Space takes the
// marked entry, Escape (and Tab) close the list only; the focus goes back to the field.
Item {
    id: popup

    property var anchorItem: null
    property string translationContext: ""
    property int currentIndex: -1
    readonly property bool isOpen: state === "open"
    property alias model: list.model
    property string note: ""
    signal chosen(int index)

    // Fills the window; its parent should be the window's content item.
    anchors.fill: parent
    visible: false
    z: 100
    state: "closed"

    // Opens under `field` (above it when there is no room below), as wide as it, with `items`
    // (an array of labels), `index` marked and the note `note` ("" or left out for none).
    function openFor(field, items, index, note) {
        popup.anchorItem = field;
        list.model = items;
        popup.currentIndex = index;
        popup.note = note || "";
        panel.width = field.width;
        var below = field.mapToItem(popup, 0, field.height + 3);
        var above = field.mapToItem(popup, 0, -3 - panel.height);
        panel.x = below.x;
        panel.targetY = below.y + panel.height <= popup.height ? below.y : Math.max(0, above.y);
        list.positionViewAtBeginning();
        popup.visible = true;
        popup.state = "open";
        popup.forceActiveFocus();
    }

    function close() {
        if (popup.state !== "open")
            return;
        popup.state = "closed";
        if (popup.activeFocus && popup.anchorItem)
            popup.anchorItem.forceActiveFocus();
    }

    function mark(index) {
        popup.currentIndex = Math.max(0, Math.min(list.count - 1, index));
        list.positionViewAtIndex(popup.currentIndex, ListView.Contain);
    }

    Accessible.role: Accessible.List
    Accessible.name: anchorItem && anchorItem.accessibleName ? anchorItem.accessibleName : ""
    Accessible.ignored: !isOpen

    Keys.onUpPressed: mark(currentIndex - 1)
    Keys.onDownPressed: mark(currentIndex + 1)
    Keys.onReturnPressed: choose(currentIndex)
    Keys.onEnterPressed: choose(currentIndex)
    Keys.onSpacePressed: choose(currentIndex)
    Keys.onTabPressed: close()
    Keys.onBacktabPressed: close()
    // Escape is the dialog's shortcut too: claimed here, it closes the list, not the dialog.
    Keys.onShortcutOverride: event.accepted = isOpen && event.key === Qt.Key_Escape
    Keys.onEscapePressed: close()

    MouseArea {
        id: cover
        anchors.fill: parent
        onClicked: popup.close()
    }

    Rectangle {
        id: panel
        objectName: "popupPanel"
        property real targetY: 0
        readonly property int rows: list.count
        readonly property int noteHeight: noteText.visible ? noteText.height + 8 : 0
        width: 220
        height: rows * 32 + 10 + noteHeight
        radius: 6
        color: "#ffffff"
        opacity: 0
        y: targetY - 16
        layer.enabled: visible
        layer.effect: DropShadow {
            color: "#261A5CFF"
            radius: 8
            samples: 17
            transparentBorder: true
        }

        ListView {
            id: list
            objectName: "popupList"
            anchors.fill: parent
            anchors.margins: 6
            anchors.bottomMargin: 6 + panel.noteHeight
            spacing: 2
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {
                width: 9
                policy: list.contentHeight > list.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
            }
            delegate: Rectangle {
                id: entry
                readonly property string label: modelData
                width: list.width
                height: 30
                radius: 4
                color: index === popup.currentIndex ? "#ddffe3" : entryMouse.containsMouse ? "#66ddffe3" : "transparent"
                Accessible.role: Accessible.ListItem
                Accessible.name: entryText.text
                Accessible.selected: index === popup.currentIndex
                Accessible.onPressAction: popup.choose(index)

                Text {
                    id: entryText
                    anchors.left: parent.left
                    anchors.leftMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    font.pixelSize: 14
                    color: "#293D69"
                    text: qsTranslate(popup.translationContext, entry.label)
                }
                MouseArea {
                    id: entryMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: popup.choose(index)
                }
            }
        }

        XText {
            id: noteText
            visible: popup.note !== ""
            x: 14
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 10
            width: parent.width - 28
            groupName: "style_light_12_regular"
            wrapMode: Text.WordWrap
            text: popup.note
        }
    }

    function choose(index) {
        if (!popup.isOpen)
            return;
        popup.close();
        popup.chosen(index);
    }

    states: [
        State {
            name: "open"
            PropertyChanges { target: panel; opacity: 1; y: panel.targetY }
        },
        State {
            name: "closed"
            PropertyChanges { target: panel; opacity: 0; y: panel.targetY - 16 }
        }
    ]
    transitions: [
        Transition {
            to: "open"
            NumberAnimation { properties: "opacity,y"; duration: 300; easing.type: Easing.OutCubic }
        },
        Transition {
            to: "closed"
            SequentialAnimation {
                NumberAnimation { properties: "opacity,y"; duration: 300; easing.type: Easing.OutCubic }
                PropertyAction { target: popup; property: "visible"; value: false }
            }
        }
    ]
}
