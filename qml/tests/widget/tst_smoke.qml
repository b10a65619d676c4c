import QtQuick 2.14
import QtTest 1.14
import Toou2D 1.0
import "qrc:/widget"

Item {
    width: 400; height: 300
    T2DWorld { appThemePaths: ["qrc:/themes/"]; appStartupTheme: "Light"; mouseAreaCursorShape: Qt.PointingHandCursor }
    XButton { id: b; buttonText: "Save" }
    XRectangle { id: r; groupName: "main_content_bg"; y: 40; width: 50; height: 50 }
    XText { id: t; groupName: "style_dark_20_bold"; text: "Hello 你好"; y: 100 }
    XImageButton { id: ib; groupName: "main_topbar_imagebutton_close"; y: 140 }
    XCheckbox { id: cb; y: 180 }
    XInputBox { id: ib2; y: 200 }
    XRoundedRectangle { y: 240; width: 40; height: 40; groupName: "main_content_bg"; radiusCorners: Qt.AlignTop }
    XRounded { x: 200; width: 40; height: 40; radius: 10; contentItem: Rectangle { color: "red" } }
    XRoundImage { x: 250; width: 40; height: 40; imageGroupName: "app_logo_icon" }
    XStackView { x: 300; width: 50; height: 50 }
    TestCase {
        name: "smoke"
        when: windowShown
        function test_values() {
            compare(TTheme.themeName, "Light")
            compare(String(b.color), "#37d473")
            compare(r.radius, 20)
            compare(t.font.pixelSize, 20)
            compare(String(t.color), "#333456")
            compare(t.font.bold, true)
            compare(ib.radius, 6)
            compare(String(ib.hoverColor), "#f75778")
        }
    }
}
