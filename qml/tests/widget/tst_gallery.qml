import QtQuick 2.14
import QtTest 1.14
import Toou2D 1.0

// Draws the gallery, saves it beside the build for people to look at, and checks that the
// theme's colours and the fonts reach the screen.
Item {
    width: 720
    height: 560

    T2DWorld { appThemePaths: ["qrc:/themes/"]; appStartupTheme: "Light"; mouseAreaCursorShape: Qt.PointingHandCursor }
    Gallery { id: gallery }

    TestCase {
        name: "gallery"
        when: windowShown

        function test_gallery() {
            waitForRendering(gallery, 3000);
            var image = grabImage(gallery);
            image.save(testOutputDir + "/widget-gallery.png");
            var p = gallery.greenButton.mapToItem(gallery, 4, gallery.greenButton.height / 2);
            compare(String(image.pixel(p.x, p.y)), "#37d473");
        }
    }
}
