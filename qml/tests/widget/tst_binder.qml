import QtQuick 2.14
import QtTest 1.14
import Toou2D 1.0
import "qrc:/widget"

// The theme binder as the widgets use it: values of the Light theme for each group and
// state, the nested border binder, re-binding on a new group, delayed state changes.
Item {
    width: 300
    height: 200

    T2DWorld { appThemePaths: ["qrc:/themes/"]; appStartupTheme: "Light"; mouseAreaCursorShape: Qt.PointingHandCursor }

    XRectangle { id: rect; width: 40; height: 40 }
    XRectangle { id: framed; x: 50; width: 40; height: 40; border.width: 1 }

    // A plain rectangle bound by hand, with state changes applied on the next event-loop pass.
    Rectangle {
        id: plain
        x: 100
        width: 40
        height: 40
        property string themeState: "normal"
        TThemeBinder {
            id: asyncBinder
            className: "XRectangle"
            groupName: "green_button_bg"
            state: plain.themeState
            property alias color: plain.color
        }
    }

    TestCase {
        name: "binder"
        when: windowShown

        function test_theme_loaded() {
            compare(TTheme.themeName, "Light");
            compare(TTheme.mouseAreaCursorShape, Qt.PointingHandCursor);
        }

        function test_rectangle_values_data() {
            return [
                { tag: "window bg", group: "main_window_bg", state: "normal", color: "#00000000", radius: 28, opacity: 1 },
                { tag: "dark cover", group: "main_window_cover", state: "normal", color: "#000000", radius: 20, opacity: 0.39 },
                { tag: "transparent cover", group: "main_window_transparent_cover", state: "normal", color: "#00000000", radius: 20, opacity: 1 },
                { tag: "top bar", group: "main_topbar_bg", state: "normal", color: "#00ffffff", radius: 20, opacity: 1 },
                { tag: "content", group: "main_content_bg", state: "normal", color: "#ffffff", radius: 20, opacity: 1 },
                { tag: "dialog layout", group: "main_dialog_layout_bg", state: "normal", color: "#9ed337", radius: 20, opacity: 1 },
                { tag: "menu dialog", group: "main_menu_dialog_bg", state: "normal", color: "#ffffff", radius: 8, opacity: 1 },
                { tag: "menu entry", group: "main_window_menu_dialog_bg", state: "normal", color: "#00000000", radius: 6, opacity: 1 },
                { tag: "menu entry hover", group: "main_window_menu_dialog_bg", state: "hover", color: "#66ddffe3", radius: 6, opacity: 1 },
                { tag: "menu entry press", group: "main_window_menu_dialog_bg", state: "press", color: "#ddffe3", radius: 6, opacity: 1 },
                { tag: "menu entry disable falls back to normal", group: "main_window_menu_dialog_bg", state: "disable", color: "#00000000", radius: 6, opacity: 1 },
                { tag: "green", group: "green_button_bg", state: "normal", color: "#37d473", radius: 8, opacity: 1 },
                { tag: "green hover", group: "green_button_bg", state: "hover", color: "#5ae286", radius: 8, opacity: 1 },
                { tag: "green press", group: "green_button_bg", state: "press", color: "#6fe896", radius: 8, opacity: 1 },
                { tag: "green disable", group: "green_button_bg", state: "disable", color: "#b1eec7", radius: 8, opacity: 1 },
                { tag: "grey", group: "grey_button_bg", state: "normal", color: "#e8e8f0", radius: 8, opacity: 1 },
                { tag: "grey hover", group: "grey_button_bg", state: "hover", color: "#e0e0e6", radius: 8, opacity: 1 },
                { tag: "grey press", group: "grey_button_bg", state: "press", color: "#d8d8e0", radius: 8, opacity: 1 },
                { tag: "grey disable", group: "grey_button_bg", state: "disable", color: "#e8e8f0", radius: 8, opacity: 0.8 },
                { tag: "red", group: "red_button_bg", state: "normal", color: "#f30a49", radius: 8, opacity: 1 },
                { tag: "red hover", group: "red_button_bg", state: "hover", color: "#ff2b5f", radius: 8, opacity: 1 },
                { tag: "red press", group: "red_button_bg", state: "press", color: "#d3083d", radius: 8, opacity: 1 },
                { tag: "red disable", group: "red_button_bg", state: "disable", color: "#807a7a7a", radius: 8, opacity: 1 }
            ];
        }
        function test_rectangle_values(data) {
            rect.groupName = data.group;
            rect.state = data.state;
            compare(String(rect.color), data.color);
            compare(rect.radius, data.radius);
            fuzzyCompare(rect.opacity, data.opacity, 0.001);
        }

        function test_border_binder_data() {
            return [
                { tag: "dropdown", group: "dropdown_border_color", color: "#f6f6f6", border: "#bbbbbb" },
                { tag: "dropdown active", group: "dropdown_border_color_active", color: "#edfff6", border: "#02c160" }
            ];
        }
        function test_border_binder(data) {
            framed.groupName = data.group;
            compare(String(framed.color), data.color);
            compare(String(framed.border.color), data.border);
            compare(framed.border.width, 1, "no theme key, the document's width stays");
        }

        function test_state_applies_after_the_event_loop_when_asynchronous() {
            compare(String(plain.color), "#37d473");
            plain.themeState = "hover";
            plain.themeState = "press";
            compare(String(plain.color), "#37d473", "not applied within the same pass");
            tryVerify(function () { return String(plain.color) === "#6fe896"; }, 1000);
            asyncBinder.stateAsynchronous = false;
            plain.themeState = "hover";
            compare(String(plain.color), "#5ae286");
            plain.themeState = "normal";
            asyncBinder.stateAsynchronous = true;
        }

        function test_new_group_applies_at_once() {
            asyncBinder.groupName = "red_button_bg";
            compare(String(plain.color), "#f30a49");
            plain.color = "black";
            asyncBinder.initialize();
            compare(String(plain.color), "#f30a49");
            asyncBinder.groupName = "green_button_bg";
        }

        function test_unknown_group_leaves_values() {
            rect.groupName = "green_button_bg";
            rect.state = "normal";
            rect.groupName = "no_such_group";
            compare(String(rect.color), "#37d473");
        }
    }
}
