pragma Singleton
import QtQuick 2.14

// The three font files of the interface, loaded once for the whole program the first time a
// document (the main window at start, or any text widget) refers to them.
QtObject {
    readonly property FontLoader fontRegular: FontLoader { source: "qrc:/fonts/NotoSansSC-Regular.otf" }
    readonly property FontLoader fontSemibold: FontLoader { source: "qrc:/fonts/NotoSansSC-Medium.otf" }
    readonly property FontLoader fontBold: FontLoader { source: "qrc:/fonts/NotoSansSC-Bold.otf" }

    // A theme's family index: 0-2 regular, 3 semibold, 4 bold; anything else counts as 1.
    function loaderFor(index) {
        var loaders = [fontRegular, fontRegular, fontRegular, fontSemibold, fontBold];
        return loaders[index >= 0 && index <= 4 ? index : 1];
    }
    function weightFor(index) {
        return index === 4 ? Font.Bold : index === 3 ? Font.Medium : Font.Normal;
    }
}
