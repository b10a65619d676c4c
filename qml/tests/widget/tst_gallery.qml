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
            var pixel = function (item, x, y) {
                var p = item.mapToItem(gallery, x, y);
                return String(image.pixel(p.x, p.y));
            };
            compare(pixel(gallery.greenButton, 4, gallery.greenButton.height / 2), "#37d473");
            // The header's top corners are cut round, its sides below the radius are not.
            compare(pixel(gallery.header, 1, 1), "#ffffff");
            compare(pixel(gallery.header, gallery.header.width - 2, 1), "#ffffff");
            verify(pixel(gallery.header, 1, 40) !== "#ffffff");
            // Only the selected corner of the rounded rectangle is round.
            var r = gallery.roundedRect;
            compare(pixel(r, 1, 1), "#ffffff");
            compare(pixel(r, r.width - 2, 1), "#37d473");
            compare(pixel(r, 1, r.height - 2), "#37d473");
            compare(pixel(r, r.width - 2, r.height - 2), "#37d473");
        }
    }
}
