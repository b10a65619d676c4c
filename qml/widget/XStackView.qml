import QtQuick 2.14
import QtQuick.Controls 2.14

// The page stack: every push, pop and replace fades and grows the entering page in and fades
// and shrinks the leaving one.
StackView {
    id: root

    property int animationTime: 320

    component Enter: Transition {
        ParallelAnimation {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: root.animationTime; easing.type: Easing.InOutQuart }
            NumberAnimation { property: "scale"; from: 0.8; to: 1; duration: root.animationTime; easing.type: Easing.InOutQuart }
        }
    }
    component Exit: Transition {
        ParallelAnimation {
            NumberAnimation { property: "opacity"; from: 1; to: 0; duration: root.animationTime; easing.type: Easing.InOutQuart }
            NumberAnimation { property: "scale"; from: 1; to: 0.8; duration: root.animationTime; easing.type: Easing.InOutQuart }
        }
    }

    pushEnter: Enter {}
    pushExit: Exit {}
    popEnter: Enter {}
    popExit: Exit {}
    replaceEnter: Enter {}
    replaceExit: Exit {}
}
